// conres / conres.pre round trips and the XCYC reader.
#include <string>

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

TEST_F(ConcFiles, RecordsOutsideTheGridAreSkippedAndAMissingFileChangesNothing) {
  clear(0.0);
  EXPECT_EQ(readConRes(), 1);
  EXPECT_STREQ(mc_message, "have not used 'conres.pre ' file ");
  // A longer grid's file without its header: the records are read from the
  // first difference on; i = 7 lies outside this grid.
  writeFile("conres.pre",
            "7 2 2 0.5 0.25 0.25\n"
            "2 3 3 0.75 0.5 0.25\n");
  EXPECT_EQ(readConRes(), 0);
  EXPECT_EQ(conc[0][2][3][3], 0.75);
  EXPECT_EQ(conc[2][2][3][3], 0.25);
  EXPECT_EQ(conc[0][6][2][2], 0.0);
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
