// The case folder and its text files.
//
// Every case file lives in one folder (default: the working directory).
// Input files are found without regard to case; output files are created with
// the exact name. Text is written with CR LF line ends and numbers in the
// "C" locale, whatever the desktop's locale.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

void setCaseFolder(const std::string& folder);
const std::string& caseFolder();
// Path of a file of the exact name in the case folder.
std::string casePath(const std::string& name);
// Path of the existing file whose name matches without regard to case; the
// exact name wins when both exist. Empty when there is none.
std::string findCaseFile(const std::string& name);
// Opens an input file of the case folder for binary reading (null when absent).
FILE* openCaseInput(const std::string& name);

// Opens the files of the case folder (std::fopen). Replaceable so that a test
// can make an open fail, as a full or locked disk does.
using FileOpener = FILE* (*)(const char* path, const char* mode);
extern FileOpener caseFileOpener;

// printf-style formatting in the "C" numeric locale.
std::string cformat(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string vcformat(const char* fmt, va_list args);

// A text file of the case folder, written with CR LF line ends.
//  Create:  truncates or creates the file of the exact name.
//  Append:  appends to it (logs).
//  Replace: writes to a temporary name in the same folder and renames it over
//           the old file only when close() finds the whole write succeeded,
//           so a failed write never destroys the user's earlier file.
class TextFile {
 public:
  enum Mode { Create, Append, Replace };
  TextFile(const std::string& name, Mode mode);
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  bool ok() const { return fp_ != nullptr; }
  // Formatted text; every '\n' becomes CR LF. Does nothing when not open.
  void printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  // Raw text; every '\n' becomes CR LF.
  void write(const char* text, std::size_t length);
  void write(const std::string& text) { write(text.data(), text.size()); }
  // Closes the file (Replace: and puts it in place). False when any write failed.
  bool close();
  // Closes the file and ends the program with the code.
  [[noreturn]] void closeAndExit(int code);

 private:
  FILE* fp_ = nullptr;
  Mode mode_;
  std::string path_, tempPath_;
  bool failed_ = false;
};

// The run log `boogie`, appended to by every computing routine.
class Log : public TextFile {
 public:
  explicit Log(Mode mode = Append) : TextFile("boogie", mode) {}
};

// The last `count` non-empty lines of `boogie` (CR LF or LF ends), oldest
// first, joined by '\n'; empty when the log cannot be read.
std::string logTail(int count);

// Ends the program (with -3 unless the file's writer says otherwise) when an
// output file cannot be created or written whole: the message goes into
// mc_message and into `boogie` (when it opens), and show is called.
[[noreturn]] void outputFileError(const char* message, int code = -3);
