// Test helpers: a temporary case folder per test and small file utilities.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/files.h"

// Gives each test its own empty case folder, and resets the model state.
// Death tests keep gtest's default "fast" style: the child is a fork of the
// test, so it writes its `boogie` into the same folder, which the test then reads.
class CaseFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file of the case folder as given (no line-end conversion).
  void writeFile(const std::string& name, const std::string& text) const;
  std::string readFile(const std::string& name) const;
  bool fileExists(const std::string& name) const;
  // Copies every file of examples/<name> into the case folder.
  void copyExample(const std::string& name) const;
  std::string folder;
};

// While it lives, the log `boogie` cannot be opened for appending, as on a
// disk that has become full or locked; every other open, the truncation of
// the log by the case reader included, goes on as usual.
class LogCannotBeAppended {
 public:
  LogCannotBeAppended();
  ~LogCannotBeAppended();
  LogCannotBeAppended(const LogCannotBeAppended&) = delete;
  LogCannotBeAppended& operator=(const LogCannotBeAppended&) = delete;

 private:
  FileOpener previous_;
};

// Releases every array and zeroes the sizes, so that tests do not see each other.
void resetModelState();

// The path of a file under examples/.
std::string examplePath(const std::string& relative);

// The lines of a text written with CR LF line ends (without their ends).
std::vector<std::string> linesOf(const std::string& text);
