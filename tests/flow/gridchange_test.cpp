// Vertical regridding from Z data sets: the new distribution in the box,
// levels between bed and surface, the cell geometry of the new levels, and
// the input errors.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/MultiBlockInit.h"
#include "flow/channelcase.h"
#include "flow/gridchange.h"
#include "flow/smetric.h"
#include "model/grid.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

class Gridchange : public ChannelTest {
 protected:
  // A prepared channel of 11 x 6 x 6 lines whose control holds `extra`.
  void prepareWith(const std::string& extra) {
    ChannelCase c;
    readAndInitialise(c);
    MultiBlockInit();
    smetric();
    writeFile("control", c.control() + extra);
  }
  std::vector<double> column(int i, int j) const { return {zval[i][j] + 1, zval[i][j] + znumber + 1}; }
};

TEST_F(Gridchange, BoxGetsTheNewDistributionBetweenBedAndSurface) {
  const double p[] = {0, 0, 5, 15, 40, 70, 100};
  prepareWith("Z 3 5 2 4 0 5 15 40 70 100\nP 3 4 3 2 0\n");
  std::vector<std::vector<double>> before;
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) before.push_back(column(i, j));
  gridchange();

  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      const std::vector<double>& old = before[(i - 1) * ynumber + (j - 1)];
      const double bed = old[0], top = old[znumber - 1];
      // The bed and the surface stay where the initial water surface put them
      // (the percentages are scaled by 0.01 in single precision, which lifts
      // the top of a box column by 2.2e-8 of its depth).
      EXPECT_DOUBLE_EQ(zval[i][j][1], bed);
      EXPECT_NEAR(zval[i][j][znumber], top, 1e-7);
      const bool inBox = i >= 3 && i <= 5 && j >= 2 && j <= 4;
      for (int k = 1; k <= znumber; ++k) {
        const double expected = inBox ? bed + (top - bed) * p[k] * 0.01 : old[k - 1];
        EXPECT_NEAR(zval[i][j][k], expected, 1e-6) << i << " " << j << " " << k;
        if (k > 1) {
          EXPECT_GT(zval[i][j][k], zval[i][j][k - 1]);
        }
      }
    }
  // A cell whose four corner columns lie in the box: its half height is half
  // its share of the mean depth, the first one the bed reference height.
  const int i = 5, j = 4;
  double depth = 0;
  for (int a : {i - 1, i})
    for (int b : {j - 1, j}) depth += 0.25 * (zval[a][b][znumber] - zval[a][b][1]);
  for (int k = 2; k <= znumber; ++k)
    EXPECT_NEAR(m_dist_z[i][j][k], 0.5 * depth * (p[k] - p[k - 1]) * 0.01, 1e-6) << k;
  EXPECT_DOUBLE_EQ(blevel[i][j], m_dist_z[i][j][2]);
  EXPECT_NEAR(m_ar_z[i][j][3], 100.0 * 2.0, 1e-3);  // plan area of the 100 m x 2 m cell
  EXPECT_EQ(xnode, 4);
  EXPECT_EQ(ynode, 3);
  EXPECT_EQ(lnode, 0);
  EXPECT_STREQ(mc_message, " After gridchange  ");
  EXPECT_NE(readFile("boogie").find(" In gridchange \r\n\r\n End of gridchange \r\n\r\n"), std::string::npos);
}

TEST_F(Gridchange, RecordThatDoesNotConvertChangesNothing) {
  prepareWith("Z 3 5 2 4 0 5 x 40 70 100\nZ 3 5 2\n");
  const std::vector<double> before = column(4, 3);
  gridchange();
  const std::vector<double> after = column(4, 3);
  for (int k = 0; k < znumber; ++k) EXPECT_NEAR(after[k], before[k], 1e-9);
}

struct Bad {
  const char* name;
  const char* extra;
  int code;
  const char* logged;
};

TEST_F(Gridchange, InputErrorsEndTheProgram) {
  const Bad rows[] = {
      {"box beyond xnumber", "Z 3 12 2 4 0 5 15 40 70 100\n", 1, "Input error for Z in control"},
      {"box starting at line 1", "Z 3 5 1 4 0 5 15 40 70 100\n", 1, "Input error for Z in control"},
      {"falling levels", "Z 3 5 2 4 0 15 5 40 70 100\n", 1, "Input error for Z in control"},
      {"negative first level", "Z 3 5 2 4 -1 5 15 40 70 100\n", 1, "Input error for Z in control"},
      {"last level not 100", "Z 3 5 2 4 0 5 15 40 70 99.9\n", 1, "Input error for Z in control"},
      {"shown node outside the grid", "P 3 13 2 2 0\n", 1, "Input error for P 3 in control"},
  };
  for (const Bad& row : rows) {
    prepareWith(row.extra);
    EXPECT_EXIT(gridchange(), ::testing::ExitedWithCode(row.code), "") << row.name;
    const std::string log = readFile("boogie");
    EXPECT_EQ(log.substr(log.size() - std::string(row.logged).size()), row.logged) << row.name;
    resetModelState();
  }
}

TEST_F(Gridchange, MoreLevelsThanTheTableEndWithCode2) {
  ChannelCase c;
  c.nz = 29;
  writeCase(c);
  scanG1();
  kread();
  writeFile("control", c.control() + "Z 3 5 2 4 0\n");
  EXPECT_EXIT(gridchange(), ::testing::ExitedWithCode(2), "");
  EXPECT_NE(readFile("boogie").find("Increase array size in okyio2, line 388\r\n"), std::string::npos);
}

TEST_F(Gridchange, MissingControlEndsWithMinus3) {
  prepareWith("");
  std::filesystem::remove(folder + "/control");
  EXPECT_EXIT(gridchange(), ::testing::ExitedWithCode(253), "");
}

}  // namespace
