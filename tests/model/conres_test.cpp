// conres / conres.pre round trips and the XCYC reader.
#include <string>

#include "model/files.h"

#include "model/conres.h"
#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "model/status.h"
#include "support/testcase.h"

namespace {

class ConcFiles : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    xnumber = 5;
    ynumber = 4;
    znumber = 4;
    lnumber = 2;
    ASSERT_EQ(kyalloc(), 0);
  }
  static double pattern(int l, int i, int j, int k) { return 1e-4 * (1 + l) + 1e-6 * (100 * i + 10 * j + k); }
  static void fill() {
    for (int l = 0; l <= lnumber; ++l)
      for (int i = 0; i <= xnumber + 2; ++i)
        for (int j = 0; j <= ynumber + 2; ++j)
          for (int k = 0; k <= znumber + 2; ++k) conc[l][i][j][k] = pattern(l, i, j, k);
  }
  static void clear(double v) {
    for (int l = 0; l <= lnumber; ++l)
      for (int i = 0; i <= xnumber + 2; ++i)
        for (int j = 0; j <= ynumber + 2; ++j)
          for (int k = 0; k <= znumber + 2; ++k) conc[l][i][j][k] = v;
  }
};

TEST_F(ConcFiles, WrittenConresReadsBackAsConresPre) {
  fill();
  ASSERT_EQ(writeConRes(), 0);
  std::string text = readFile("conres");
  EXPECT_EQ(text.substr(0, 71), "Concentrations in volume fractions.\r\n i, j, k, concentration(size):\r\n\r\n");
  // A record: i j k and the sum and the two sizes.
  EXPECT_NE(text.find("\r\n1 1 2 2.120000e-04 3.120000e-04 4.120000e-04 \r\n"), std::string::npos);
  writeFile("conres.pre", text);
  clear(-1.0);
  ASSERT_EQ(readConRes(), 0);
  for (int l = 0; l <= lnumber; ++l)
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 1; j <= ynumber + 1; ++j) {
        for (int k = 2; k <= znumber; ++k) EXPECT_NEAR(conc[l][i][j][k], pattern(l, i, j, k), 1e-12);
        EXPECT_EQ(conc[l][i][j][1], -1.0);  // bed and surface layers are not in the file
        EXPECT_EQ(conc[l][i][j][znumber + 1], -1.0);
      }
}

// What the results monitor was handed last.
std::string monitorMessage;

// A missing file changes nothing, and the monitor says so.
TEST_F(ConcFiles, AMissingFileChangesNothing) {
  clear(0.5);
  monitorMessage.clear();
  setMonitorSink([](const MonitorSnapshot& s) { monitorMessage = s.message; });
  EXPECT_EQ(readConRes(), 1);
  setMonitorSink(nullptr);
  EXPECT_STREQ(mc_message, "have not used 'conres.pre ' file ");
  EXPECT_EQ(monitorMessage, "have not used 'conres.pre ' file ");
  EXPECT_EQ(conc[1][2][2][2], 0.5);
}

// A conres.pre written for another case is refused whole: the concentrations
// stay as they were, the file counts as not given, and the log says why.
TEST_F(ConcFiles, AFileOfAnotherCaseIsRefused) {
  fill();
  ASSERT_EQ(writeConRes(), 0);
  const std::string own = readFile("conres");
  // The records of a grid of nx sections with `values` concentrations each.
  auto records = [](int nx, int values) {
    std::string text;
    for (int i = 1; i <= nx + 1; ++i)
      for (int j = 1; j <= ynumber + 1; ++j)
        for (int k = 2; k <= znumber; ++k) {
          text += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string(k);
          for (int v = 0; v < values; ++v) text += " 1.000000e-03";
          text += " \r\n";
        }
    return text;
  };
  const std::string threeSizes = records(xnumber, 4), oneSize = records(xnumber, 2);
  const std::string longer = records(xnumber + 1, 3);
  std::string lastMissing = own.substr(0, own.rfind("\r\n", own.size() - 3) + 2);
  std::string repeated = lastMissing + "2 2 2 0.1 0.05 0.05\r\n";
  struct Row {
    const char* name;
    std::string text;
    const char* logged;
  } rows[] = {
      {"three sizes", threeSizes, "does not hold 3 concentrations (the sum and 2 sizes)"},
      {"one size", oneSize, "record 1 (cell 1 1 2) does not hold 3 concentrations"},
      {"a longer grid", longer, "is cell 7 1 2, outside the grid of the case"},
      {"a record missing", lastMissing, "it has 89 cell records, the case 90 cells"},
      {"a cell twice", repeated, "record 90 repeats cell 2 2 2"},
      {"a record that is no cell", own + "x\r\n", "record 91 is no cell record"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile("boogie", "");
    writeFile("conres.pre", row.text);
    clear(-1.0);
    statusText(mc_message, "%s", "");
    EXPECT_EQ(readConRes(), 1);
    EXPECT_STREQ(mc_message, "have not used 'conres.pre ' file ");
    for (int l = 0; l <= lnumber; ++l) EXPECT_EQ(conc[l][3][2][3], -1.0);
    const std::string log = readFile("boogie");
    EXPECT_EQ(log.find("conres.pre does not fit the case and is not used: "), 0u) << log;
    EXPECT_NE(log.find(row.logged), std::string::npos) << log;
  }
  // The case's own file, its records in another order and without the header, is read.
  std::string body = own.substr(own.find("\r\n\r\n") + 4);
  const std::size_t second = body.find("\r\n") + 2;
  writeFile("conres.pre", body.substr(second) + body.substr(0, second));
  clear(-1.0);
  EXPECT_EQ(readConRes(), 0);
  EXPECT_NEAR(conc[2][1][1][2], pattern(2, 1, 1, 2), 1e-12);
  EXPECT_NEAR(conc[1][xnumber + 1][ynumber + 1][znumber], pattern(1, xnumber + 1, ynumber + 1, znumber), 1e-12);
}

TEST_F(ConcFiles, XcycSetsTheThreeBlocksInOrderAndATruncatedFileKeepsTheRest) {
  const int n = xnumber * ynumber * znumber;
  std::string text;
  for (int b = 0; b < 3; ++b)
    for (int m = 0; m < n; ++m) text += std::to_string(1000 * (b + 1) + m) + (m % 7 ? " " : "\n");
  writeFile("xcyc", text);
  ReadXCYC();
  // Value m of a block is node i = m / (y z) + 1, j = (m / z) % y + 1, k = m % z + 1.
  EXPECT_EQ(Xc[1][1][1], 1000);
  EXPECT_EQ(Xc[1][1][2], 1001);
  EXPECT_EQ(Yc[1][2][1], 2000 + znumber);
  EXPECT_EQ(zval[xnumber][ynumber][znumber], 3000 + n - 1);
  EXPECT_EQ(Xc[xnumber + 1][1][1], 0.0);  // boundary nodes are not in the file

  zval[xnumber][ynumber][znumber] = -5;
  writeFile("xcyc", text.substr(0, text.size() / 2));
  ReadXCYC();
  EXPECT_EQ(zval[xnumber][ynumber][znumber], -5);
  EXPECT_NE(readFile("boogie").find("Reading data from XCYC\r\n"), std::string::npos);
}

TEST_F(ConcFiles, MissingXcycEndsTheProgram) {
  EXPECT_EXIT(ReadXCYC(), ::testing::ExitedWithCode(253), "");
  EXPECT_NE(readFile("boogie").find("cannot open file 'XCYC' "), std::string::npos);
}

}  // namespace
