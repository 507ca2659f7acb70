// Free-format values read with one character of look-ahead.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/files.h"
#include "model/scanner.h"
#include "support/testcase.h"

namespace {

// Reads with `kind` ('i' integer, 'r' real, 'c' character) and reports what
// was read and the character at which scanning goes on.
struct Read {
  const char* text;
  char kind;
  bool converts;
  double value;
  int next;
};

TEST(Scanner, ConversionStopsAtTheRightCharacter) {
  const Read rows[] = {
      {"  42 x", 'i', true, 42, ' '},
      {"-7,", 'i', true, -7, ','},
      {"0.0", 'i', true, 0, '.'},     // "K 2 0.0 1.0": the integer stops at the point
      {".0 1.0", 'i', false, 0, '.'}, // and the next integer does not convert
      {"-x", 'i', false, 0, 'x'},
      {"99999999999 ", 'i', true, 2147483647, ' '},  // saturates, so range checks see it
      {"1.5e3;", 'r', true, 1500, ';'},
      {"\r\n\t.5 ", 'r', true, 0.5, ' '},
      {"5.W", 'r', true, 5, 'W'},
      {"+2E-2F", 'r', true, 0.02, 'F'},
      {"1e+x", 'r', false, 0, 'x'},   // no complete exponent: no number
      {"-.", 'r', false, 0, EOF},
      {"1e999 ", 'r', false, 0, ' '},  // too large for a double
      {"nan", 'r', false, 0, 'n'},
      {" \r\n Y", 'c', true, 'Y', EOF},
  };
  for (const Read& row : rows) {
    SCOPED_TRACE(row.text);
    CharSource in = CharSource::fromText(row.text);
    int i = -1;
    double r = -1;
    char c = '?';
    bool converted = row.kind == 'i' ? in.readInt(i) : row.kind == 'r' ? in.readReal(r) : in.readChar(c);
    EXPECT_EQ(converted, row.converts);
    double got = row.kind == 'i' ? i : row.kind == 'r' ? r : c;
    const double unchanged = row.kind == 'c' ? '?' : -1.0;  // a failed conversion leaves the target
    EXPECT_DOUBLE_EQ(got, row.converts ? row.value : unchanged);
    EXPECT_EQ(in.peek(), row.next);
  }
}

TEST(Scanner, CrLfIsOneLineEnd) {
  CharSource in = CharSource::fromText("a\r\nb\rc\n");
  std::string seen;
  for (int c = in.get(); c != EOF; c = in.get()) seen += static_cast<char>(c);
  EXPECT_EQ(seen, "a\nb\rc\n");
}

// A CR before a CR LF stays a character; the CR LF after it folds all the
// same, whether the characters are taken or looked at first.
TEST(Scanner, CrBeforeCrLfLeavesTheLineEndFolded) {
  for (bool peekFirst : {false, true}) {
    CharSource in = CharSource::fromText("a\r\r\nb\rx\r\r\r\n");
    std::string seen;
    for (;;) {
      if (peekFirst) in.peek();
      const int c = in.get();
      if (c == EOF) break;
      seen += static_cast<char>(c);
    }
    EXPECT_EQ(seen, "a\r\nb\rx\r\r\n") << peekFirst;
  }
}

class CaseFiles : public CaseFolderTest {};

TEST_F(CaseFiles, InputNamesMatchWithoutRegardToCaseAndOutputIsCrLf) {
  writeFile("Porosity", "P 1\n");
  CharSource in("POROSITY");
  ASSERT_TRUE(in.ok());
  EXPECT_EQ(in.get(), 'P');
  EXPECT_FALSE(CharSource("missing").ok());

  TextFile out("out", TextFile::Create);
  out.printf("%d\n%s\n", 3, "a\nb");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(readFile("out"), "3\r\na\r\nb\r\n");
}

TEST_F(CaseFiles, ReplacementKeepsTheOldFileUntilTheWriteIsComplete) {
  writeFile("result", "old");
  {
    TextFile out("result", TextFile::Replace);
    out.printf("half");
    // Abandoned without close(): the earlier file stays.
  }
  EXPECT_EQ(readFile("result"), "old");
  TextFile out("result", TextFile::Replace);
  out.printf("new\n");
  ASSERT_TRUE(out.close());
  EXPECT_EQ(readFile("result"), "new\r\n");
  EXPECT_FALSE(fileExists("result.tmp~"));
}

TEST_F(CaseFiles, NumbersIgnoreTheDesktopLocale) {
  // A desktop locale with a decimal comma must not change the files. Build
  // one for the test when the machine has the locale sources.
  const std::string dir = folder + "/locales";
  const std::string make = "mkdir -p " + dir + " && localedef -i de_DE -f UTF-8 " + dir + "/de_DE.UTF-8 >/dev/null 2>&1";
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "cannot build a locale with a decimal comma here";
  ::setenv("LOCPATH", dir.c_str(), 1);
  const char* set = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  ::unsetenv("LOCPATH");
  if (!set) GTEST_SKIP() << "the built locale does not load";
  char check[16];
  std::snprintf(check, sizeof check, "%.1f", 1.5);
  EXPECT_STREQ(check, "1,5");  // the locale is in force for plain printf
  CharSource in = CharSource::fromText("2.5");
  double v = 0;
  EXPECT_TRUE(in.readReal(v));
  EXPECT_EQ(v, 2.5);
  EXPECT_EQ(cformat("%.2f %e", 1.5, 0.001), "1.50 1.000000e-03");
  std::setlocale(LC_NUMERIC, "C");
}

}  // namespace
