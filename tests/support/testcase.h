// Test helpers: a temporary case folder per test and small file utilities.
#pragma once

#include <string>

#include <gtest/gtest.h>

// Gives each test its own empty case folder, and resets the model state.
class CaseFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a file of the case folder as given (no line-end conversion).
  void writeFile(const std::string& name, const std::string& text) const;
  std::string readFile(const std::string& name) const;
  bool fileExists(const std::string& name) const;
  std::string folder;
};

// Releases every array and zeroes the sizes, so that tests do not see each other.
void resetModelState();

// The path of a file under examples/.
std::string examplePath(const std::string& relative);

// Death tests fork; this keeps them safe with threads.
inline void useThreadsafeDeathTests() { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
