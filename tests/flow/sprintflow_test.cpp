// The result file and the profiles at the points of interpol.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "flow/sprintflow.h"
#include "flow/testgrid.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

class ResultFile : public GeometryTest {
 protected:
  // A 4 x 4 x 4 grid of 1 m by 1 m cells, 2 m deep: node (i, j) at (i-1, j-1).
  void box(int nx = 4, int ny = 4, int nz = 4, int nl = 0) {
    makeGrid(nx, ny, nz, nl);
    fillBox(1.0, 1.0, 2.0);
  }
  // Every flow field of every cell from one function of the cell centre (x, y).
  // The lines of interres for the points of an interpol text.
  std::vector<std::string> profileLines(const std::string& points) {
    writeFile("interpol", points);
    sprintflow();
    return linesOf(readFile("interres"));
  }
  static void fields(double (*u)(double x, double y)) {
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) {
          const double v = u(i - 1.5, j - 1.5);
          xvel[i][j][k] = v;
          yvel[i][j][k] = 10 + v;
          zvel[i][j][k] = 20 + v;
          kinen[i][j][k] = 30 + v;
          epsilon[i][j][k] = 40 + v;
        }
  }
};

TEST_F(ResultFile, HeaderAndRecordsHaveTheirExactFormat) {
  box();
  Iter = 37;
  for (int e = 1; e <= 6; ++e) MaxResidual[e] = 0.001 * e;
  XksWall = 0.05;
  xvel[1][1][1] = -1.5e-100;
  yvel[1][1][1] = 2.25;
  zvel[1][1][1] = -0.125;
  kinen[1][1][1] = 1e-3;
  epsilon[1][1][1] = 12345.678;
  flow1[1][1][1] = -7.0;
  flow2[1][1][1] = 0.0;
  flow3[1][1][1] = 1e10;
  Pres[1][1][1] = 9810.0;
  Pres[5][5][5] = -3.0;
  gFlagWriteR = 1;
  sprintflow();
  const std::vector<std::string> lines = linesOf(readFile("result"));
  ASSERT_EQ(lines.size(), 5u + 125u);
  EXPECT_EQ(lines[0], "Results from KVORA - flow, iter = 37");
  EXPECT_EQ(lines[1], "Residuals: 0.001000 0.002000 0.003000 0.004000 0.005000 0.006000");
  EXPECT_EQ(lines[2], "Roughness : 0.050000");
  EXPECT_EQ(lines[3], "C 4 4 4");
  EXPECT_EQ(lines[4], " i  j  k    u    v    w    k   e   f1   f2   f3   p");
  EXPECT_EQ(lines[5],
            "D  1  1  1 -1.50000000e-100 2.25000000e+00 -1.25000000e-01 1.00000000e-03 1.23456780e+04 "
            "-7.00000000e+00 0.00000000e+00 1.00000000e+10 9.81000000e+03");
  // k runs fastest, then j, then i.
  EXPECT_EQ(lines[6].substr(0, 11), "D  1  1  2 ");
  EXPECT_EQ(lines[10].substr(0, 11), "D  1  2  1 ");
  EXPECT_EQ(lines[129].substr(0, 11), "D  5  5  5 ");
  EXPECT_EQ(lines[129].substr(lines[129].size() - 16), " -3.00000000e+00");
  EXPECT_STREQ(mc_message, "have written result file  ");
  EXPECT_EQ(gFlagWriteR, 0);
  EXPECT_FALSE(fileExists("interres"));
}

TEST_F(ResultFile, IndicesOfThreeDigitsWidenTheirField) {
  box(99, 4, 4);
  sprintflow();
  const std::string text = readFile("result");
  EXPECT_NE(text.find("\r\nD 99  5  5 "), std::string::npos);
  EXPECT_NE(text.find("\r\nD 100  1  1 "), std::string::npos);
}

TEST_F(ResultFile, AFileThatCannotBeWrittenEndsTheProgramAndKeepsTheEarlierOne) {
  box();
  for (const char* name : {"result", "interres"}) {
    SCOPED_TRACE(name);
    if (std::string(name) == "interres") writeFile("interpol", "M 1.0 1.0\n");
    writeFile(name, "earlier");
    // A folder in the way of the temporary file: the file cannot be created.
    std::filesystem::create_directory(folder + "/" + name + ".tmp~");
    EXPECT_EXIT(sprintflow(), ::testing::ExitedWithCode(253), "");
    EXPECT_EQ(readFile(name), "earlier");
    EXPECT_NE(readFile("boogie").find(std::string("cannot open file '") + name + "' \r\n"), std::string::npos);
  }
}

// Inverse-distance weights of the four cells around a node, by hand: on a
// 1 m grid node (2, 2) lies at (1, 1) and the cells (2, 2), (3, 2), (2, 3),
// (3, 3) have their centres at (0.5, 0.5), (1.5, 0.5), (0.5, 1.5), (1.5, 1.5).
double linearField(double x, double y) { return 2.0 + 3.0 * x - y; }

struct Profile {
  std::string head;
  std::vector<std::vector<double>> rows;
};

std::vector<Profile> profiles(const std::string& text) {
  std::vector<Profile> out;
  for (const std::string& line : linesOf(text)) {
    if (line[0] == 'M' || line[0] == 'C') {
      out.push_back({line, {}});
      continue;
    }
    std::istringstream in(line);
    std::vector<double> row;
    double v;
    while (in >> v) row.push_back(v);
    out.back().rows.push_back(row);
  }
  return out;
}

TEST_F(ResultFile, ProfilesAreInverseDistanceMeansOfTheFourCellsAroundTheNearestNode) {
  box();
  fields(linearField);
  writeFile("interpol", "points: M 1.0 1.0 and M 1.2 0.9 end\n");
  writeFile("result", "earlier");
  gFlagWriteR = 1;
  sprintflow();
  EXPECT_EQ(readFile("result"), "earlier");
  // The status line says the same for either file.
  EXPECT_STREQ(mc_message, "have written result file  ");
  EXPECT_EQ(gFlagWriteR, 0);
  const std::vector<Profile> p = profiles(readFile("interres"));
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].head, "M 1.000000 1.000000");
  EXPECT_EQ(p[1].head, "M 1.200000 0.900000");
  // Levels at node (2, 2) from the surface down: top node, midway between the
  // nodes (levels 0, 2/3, 4/3, 2), bed node.
  const double levels[] = {2.0, 5.0 / 3.0, 1.0, 1.0 / 3.0, 0.0};
  // On the node the four weights are equal: the linear field's node value.
  const double onNode = linearField(1.0, 1.0);
  // Off the node: the centres lie sqrt(0.65), 0.5, sqrt(0.85), sqrt(0.45) from (1.2, 0.9).
  const double w[] = {1 / (std::sqrt(0.65) + 1e-6), 1 / (0.5 + 1e-6), 1 / (std::sqrt(0.85) + 1e-6),
                      1 / (std::sqrt(0.45) + 1e-6)};
  const double v[] = {3.0, 6.0, 2.0, 5.0};
  const double offNode = (w[0] * v[0] + w[1] * v[1] + w[2] * v[2] + w[3] * v[3]) / (w[0] + w[1] + w[2] + w[3]);
  const double expected[] = {onNode, offNode};
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(p[n].rows.size(), 5u);
    for (int r = 0; r < 5; ++r) {
      ASSERT_EQ(p[n].rows[r].size(), 6u);
      EXPECT_NEAR(p[n].rows[r][0], levels[r], 1e-6);
      // u, v, w, k, epsilon, in that order.
      for (int c = 0; c < 5; ++c) EXPECT_NEAR(p[n].rows[r][1 + c], 10.0 * c + expected[n], 1e-6);
    }
  }
}

TEST_F(ResultFile, PointsOutsideTheUsableGridAreReported) {
  box();
  // Node (2, 2) and node (3, 3) are inside; nodes (4, 2) and (2, 4) lie on
  // the last grid lines; a point 10 km off has no nearest node.
  const std::vector<std::string> lines = profileLines("M 1 1\nM 2 2\nM 3.1 1\nM 1 3\nM 1e5 0\n");
  ASSERT_EQ(lines.size(), 2u * 6u + 3u);
  EXPECT_EQ(lines[0], "M 1.000000 1.000000");
  EXPECT_EQ(lines[6], "M 2.000000 2.000000");
  EXPECT_EQ(lines[12], "M 3.100000 1.000000 not inside geometry");
  EXPECT_EQ(lines[13], "M 1.000000 3.000000 not inside geometry");
  EXPECT_EQ(lines[14], "M 100000.000000 0.000000 not inside geometry");
}

TEST_F(ResultFile, AfterASedimentRunTheProfilesAreConcentrationsOfEverySize) {
  box(4, 4, 4, 1);
  for (int l = 0; l <= 1; ++l)
    for (int i = 0; i <= 6; ++i)
      for (int j = 0; j <= 6; ++j)
        for (int k = 0; k <= 6; ++k) conc[l][i][j][k] = 1e-3 * (l + 1) + 1e-5 * k;
  conc[1][2][2][0] = 1e-8;
  const std::vector<std::string> lines = profileLines("M 1 1");
  ASSERT_EQ(lines.size(), 2u * 6u);
  EXPECT_EQ(lines[0], "C 1.000000 1.000000, size = 0");
  EXPECT_EQ(lines[1], "2.000000 1.050000e-03");
  EXPECT_EQ(lines[5], "0.000000 1.010000e-03");
  EXPECT_EQ(lines[6], "C 1.000000 1.000000, size = 1");
  EXPECT_EQ(lines[7], "2.000000 2.050000e-03");
}

TEST_F(ResultFile, TheScanOfInterpolStopsAtItsBounds) {
  box();
  struct Row {
    const char* name;
    std::string text;
    std::size_t points;
  };
  std::string many;
  for (int p = 0; p < 1001; ++p) many += "M 9 9\n";
  const Row rows[] = {
      {"no M", "no points here\n", 0},
      {"values that do not convert", "M 1 x M 9 9", 1},
      {"1001 points", many, 1000},
      {"first M after 30000 characters", std::string(30000, ' ') + "M 9 9\n", 0},
      {"M at character 30000", std::string(29999, ' ') + "M 9 9\n", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile("interpol", row.text);
    sprintflow();
    const std::string text = readFile("interres");
    std::size_t n = 0;
    for (std::size_t at = text.find("not inside"); at != std::string::npos; at = text.find("not inside", at + 1))
      ++n;
    EXPECT_EQ(n, row.points);
    EXPECT_EQ(text.size(), row.points * std::string("M 9.000000 9.000000 not inside geometry\r\n").size());
  }
  EXPECT_FALSE(fileExists("result"));
}

}  // namespace
