/*
 * Gives each test a temporary case folder and an empty model, and can make appends to the log
 * fail. SetUp makes the new folder current before clearing the model; TearDown clears the model
 * and switches back to "." before deleting the folder. Files are read and written in binary, so CR
 * LF ends stay as they are.
 */
#include "support/testcase.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/files.h"
#include "model/grid.h"
#include "model/kyalloc.h"

namespace fs = std::filesystem;

void resetModelState() {
  releaseArrays();
  xnumber = ynumber = znumber = lnumber = 0;
  MBNo = 0;
}

namespace {

FILE* refuseAppendingToTheLog(const char* path, const char* mode) {
  const std::string p = path, log = "/boogie";
  // The size test comes first because a shorter path would make the start position wrap around.
  // "/tmp/x/boogie" matches, "/tmp/x/boogie.por" does not.
  const bool theLog = p.size() >= log.size() && p.compare(p.size() - log.size(), log.size(), log) == 0;
  if (theLog && mode[0] == 'a') return nullptr;
  return std::fopen(path, mode);
}

}  // namespace

LogCannotBeAppended::LogCannotBeAppended() : previous_(caseFileOpener) { caseFileOpener = refuseAppendingToTheLog; }

LogCannotBeAppended::~LogCannotBeAppended() { caseFileOpener = previous_; }

void CaseFolderTest::SetUp() {
  std::string base = (fs::temp_directory_path() / "kvora-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs the string's writable buffer.
  char* made = ::mkdtemp(base.data());
  ASSERT_NE(made, nullptr);
  folder = made;
  setCaseFolder(folder);
  resetModelState();
}

void CaseFolderTest::TearDown() {
  resetModelState();
  setCaseFolder(".");
  // With an error code, a failed removal does not throw out of the teardown.
  std::error_code ec;
  fs::remove_all(folder, ec);
}

void CaseFolderTest::writeFile(const std::string& name, const std::string& text) const {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << text;
}

// A file that cannot be opened reads as an empty string; fileExists tells the two apart.
std::string CaseFolderTest::readFile(const std::string& name) const {
  std::ifstream in(folder + "/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool CaseFolderTest::fileExists(const std::string& name) const { return fs::exists(folder + "/" + name); }

void CaseFolderTest::copyExample(const std::string& name) const {
  for (const auto& e : fs::directory_iterator(examplePath(name)))
    fs::copy_file(e.path(), folder + "/" + e.path().filename().string(), fs::copy_options::overwrite_existing);
}

std::string examplePath(const std::string& relative) {
  return std::string(KVORA_EXAMPLES_DIR) + "/" + relative;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0, end;
  // "a\r\n\r\nb" gives "a", "" and "b"; a final CR LF adds no empty line.
  while ((end = text.find("\r\n", start)) != std::string::npos) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}
