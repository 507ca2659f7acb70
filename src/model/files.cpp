/*
 * Paths are built from one process-wide folder string, and files are opened through caseFileOpener
 * for reading and writing alike. TextFile formats through vcformat, converts line ends in write
 * and notes a failure in failed_, which close weighs before putting a replacement in place. Both
 * fatal routes close their file before fatal_exit, because that ends the process without running
 * destructors.
 */
#include "model/files.h"

#include <clocale>
#include <cstring>
#include <dirent.h>
#include <locale.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "model/fatal.h"
#include "model/status.h"

namespace {

// A static inside a function is built at first use, so static initializers in other source files
// can already call this.
std::string& folder() {
  static std::string f = ".";
  return f;
}

locale_t cLocale() {
  static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return c;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

FileOpener caseFileOpener = [](const char* path, const char* mode) { return std::fopen(path, mode); };

void setCaseFolder(const std::string& f) { folder() = f.empty() ? std::string(".") : f; }

const std::string& caseFolder() { return folder(); }

std::string casePath(const std::string& name) { return folder() + "/" + name; }

std::string findCaseFile(const std::string& name) {
  std::string exact = casePath(name);
  if (exists(exact)) return exact;
  std::string found;
  if (DIR* dir = ::opendir(folder().c_str())) {
    while (dirent* e = ::readdir(dir)) {
      // The path keeps the directory entry's own spelling; among several names that differ only in
      // case, the first regular file readdir yields wins.
      if (::strcasecmp(e->d_name, name.c_str()) == 0) {
        std::string candidate = casePath(e->d_name);
        if (exists(candidate)) {
          found = candidate;
          break;
        }
      }
    }
    ::closedir(dir);
  }
  return found;
}

FILE* openCaseInput(const std::string& name) {
  std::string path = findCaseFile(name);
  return path.empty() ? nullptr : caseFileOpener(path.c_str(), "rb");
}

std::string vcformat(const char* fmt, va_list args) {
  // uselocale changes the calling thread only, so other threads keep theirs; the old locale must
  // be put back before returning.
  locale_t old = uselocale(cLocale());
  va_list copy;
  // The first vsnprintf uses up the copy, leaving args for a second pass. A result of 255
  // characters fits small with its terminator; one of 256 takes big, 257 bytes long. A negative n,
  // a formatting error, gives an empty string.
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  std::string out;
  if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
    out.assign(small, static_cast<std::size_t>(n));
  } else if (n >= 0) {
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    out.assign(big.data(), static_cast<std::size_t>(n));
  }
  uselocale(old);
  return out;
}

std::string cformat(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vcformat(fmt, args);
  va_end(args);
  return s;
}

TextFile::TextFile(const std::string& name, Mode mode) : mode_(mode), path_(casePath(name)) {
  const char* how = mode == Append ? "ab" : "wb";
  if (mode == Replace) {
    tempPath_ = path_ + ".tmp~";
    fp_ = caseFileOpener(tempPath_.c_str(), how);
  } else {
    fp_ = caseFileOpener(path_.c_str(), how);
  }
}

TextFile::~TextFile() {
  // close sets fp_ to null, so a finished replacement is not touched here.
  if (!fp_) return;
  std::fclose(fp_);
  // An unfinished replacement leaves the old file as it was.
  if (mode_ == Replace) std::remove(tempPath_.c_str());
}

void TextFile::write(const char* text, std::size_t length) {
  if (!fp_) return;
  std::size_t start = 0;
  // For "a\nb" the loop writes "a" and CR LF, and the step after it writes the remaining "b".
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] == '\n') {
      if (i > start && std::fwrite(text + start, 1, i - start, fp_) != i - start) failed_ = true;
      if (std::fwrite("\r\n", 1, 2, fp_) != 2) failed_ = true;
      start = i + 1;
    }
  }
  if (length > start && std::fwrite(text + start, 1, length - start, fp_) != length - start)
    failed_ = true;
}

void TextFile::printf(const char* fmt, ...) {
  if (!fp_) return;
  va_list args;
  va_start(args, fmt);
  std::string s = vcformat(fmt, args);
  va_end(args);
  write(s);
}

bool TextFile::close() {
  if (!fp_) return false;
  bool good = !failed_ && std::ferror(fp_) == 0;
  // fclose writes out what is still buffered and can fail on a full disk, so its result must count
  // before the rename.
  if (std::fclose(fp_) != 0) good = false;
  fp_ = nullptr;
  if (mode_ == Replace) {
    if (good && std::rename(tempPath_.c_str(), path_.c_str()) != 0) good = false;
    if (!good) std::remove(tempPath_.c_str());
  }
  return good;
}

void TextFile::closeAndExit(int code) {
  close();
  fatal_exit(code);
}

void outputFileError(const char* message, int code) {
  statusText(mc_message, "%s", message);
  Log log;
  log.printf("%s\n", message);
  log.close();
  show();
  fatal_exit(code);
}

namespace {
// How much of the log's end is read for its last lines.
constexpr long LogTailBytes = 4096;
}  // namespace

std::string logTail(int count) {
  FILE* f = openCaseInput("boogie");
  if (!f) return {};
  std::string text;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    // A 10000-byte log is read from byte 5904, so the first line in text may be the end of a
    // longer one.
    const long from = size > LogTailBytes ? size - LogTailBytes : 0;
    if (size > 0 && std::fseek(f, from, SEEK_SET) == 0) {
      text.resize(std::size_t(size - from));
      text.resize(std::fread(text.data(), 1, text.size(), f));
    }
  }
  std::fclose(f);
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (line.find_first_not_of(' ') != std::string::npos) lines.push_back(line);
  std::string out;
  // With 5 lines and a count of 3, first is 2; with 2 lines it is 0 and both are returned.
  const std::size_t first = lines.size() > std::size_t(count) ? lines.size() - std::size_t(count) : 0;
  for (std::size_t n = first; n < lines.size(); ++n) out += (n > first ? "\n" : "") + lines[n];
  return out;
}
