// Grid generators and the writer of koordina.new: boundary spacing between
// anchors, transfinite interpolation of a rectangle and of a curved channel,
// diagonal averaging, the elliptic generator with attractions and no-move
// points, and the five-value node file read back by the case reader.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "flow/testgrid.h"
#include "model/kread.h"
#include "model/tables.h"
#include "shell/gridgen.h"
#include "shell/writekoor.h"

namespace {

class GridGenTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    FastNo = 0;
    AttractNo = 0;
  }
  void TearDown() override {
    FastNo = 0;
    AttractNo = 0;
    GeometryTest::TearDown();
  }
  // Node (i, j) at ((i - 1) dx, (j - 1) dy), bed level from a plane.
  void rectangle(int nx, int ny, double dx, double dy) {
    makeGrid(nx, ny, 3);
    fillNodes(1, nx, [&](int i, int j, double& x, double& y, double& b, double& top) {
      x = (i - 1) * dx;
      y = (j - 1) * dy;
      b = bedPlane(i, j);
      top = b + 2.0;
    });
  }
  static double bedPlane(int i, int j) { return 0.5 * i - 0.25 * j; }
  void scrambleInterior(double value) {
    for (int i = 2; i < xnumber; ++i)
      for (int j = 2; j < ynumber; ++j) {
        xval[i][j] = value;
        yval[i][j] = -value;
        zval[i][j][1] = value;
      }
  }
  void addNoMove(int i, int j) {
    ++FastNo;
    iFast[FastNo] = i;
    jFast[FastNo] = j;
  }
  void addAttraction(int i, int j, int type, double strength, double decay) {
    ++AttractNo;
    Attract[AttractNo] = {i, j, type, strength, decay};
  }
  struct Snapshot {
    std::vector<double> x, y, z;
  };
  Snapshot snapshot() const {
    Snapshot s;
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j) {
        s.x.push_back(xval[i][j]);
        s.y.push_back(yval[i][j]);
        s.z.push_back(zval[i][j][1]);
      }
    return s;
  }
  // Values of node (i, j) in a snapshot.
  static std::size_t at(int i, int j) { return static_cast<std::size_t>(i - 1) * ynumber + (j - 1); }
};

// The rectangle's boundary gives back its uniform interior exactly with each
// of the three interpolations (dyadic spacings, so no rounding on the way).
TEST_F(GridGenTest, TransfiniteOfARectangleGivesTheUniformGridExactly) {
  struct Case {
    const char* name;
    void (*generator)();
  };
  for (const Case& c : {Case{"I", Itransfinite}, Case{"J", Jtransfinite}, Case{"M", Mtransfinite}}) {
    rectangle(9, 5, 1.5, 0.75);
    scrambleInterior(77.0);
    c.generator();
    for (int i = 1; i <= 9; ++i)
      for (int j = 1; j <= 5; ++j) {
        EXPECT_EQ(xval[i][j], (i - 1) * 1.5) << c.name << " " << i << "," << j;
        EXPECT_EQ(yval[i][j], (j - 1) * 0.75) << c.name << " " << i << "," << j;
        EXPECT_EQ(zval[i][j][1], bedPlane(i, j)) << c.name << " " << i << "," << j;
      }
    EXPECT_EQ(zval[3][3][2], bedPlane(3, 3) + 1.0) << c.name << ": only the bed level is set";
    resetModelState();
  }
}

// A quarter bend with banks of radius 10 (j = 1, bed 1.0) and 14 (j = 5, bed
// 2.0): TransfiniteI puts node (i, j) on the straight line between the bank
// nodes of section i, at t = (j - 1) / 4.
TEST_F(GridGenTest, TransfiniteIPutsNodesOnTheLinesBetweenMatchingBankNodes) {
  makeGrid(3, 5, 2);
  const double pi = std::acos(-1.0);
  fillNodes(1, 3, [&](int i, int j, double& x, double& y, double& b, double& top) {
    const double theta = (i - 1) * pi / 4, r = 10.0 + (j - 1);
    x = r * std::cos(theta) + (j == 3 ? 5.0 : 0.0);  // a wrong interior node
    y = r * std::sin(theta);
    b = j == 1 ? 1.0 : j == 5 ? 2.0 : 9.0;
    top = b + 1.0;
  });
  const double x13 = xval[1][3];  // boundary line i = 1 keeps even its odd node
  Itransfinite();
  // Section 2 at 45 degrees: bank nodes (7.0710678, 7.0710678) and (9.8994949, 9.8994949).
  EXPECT_NEAR(xval[2][2], 7.7781746, 1e-7);  // t = 0.25: radius 11
  EXPECT_NEAR(yval[2][2], 7.7781746, 1e-7);
  EXPECT_NEAR(xval[2][3], 8.4852814, 1e-7);  // t = 0.5: radius 12
  EXPECT_NEAR(yval[2][3], 8.4852814, 1e-7);
  EXPECT_NEAR(xval[2][4], 9.1923882, 1e-7);  // t = 0.75: radius 13
  EXPECT_DOUBLE_EQ(zval[2][2][1], 1.25);
  EXPECT_DOUBLE_EQ(zval[2][3][1], 1.5);
  EXPECT_DOUBLE_EQ(zval[2][4][1], 1.75);
  EXPECT_DOUBLE_EQ(xval[1][3], x13);
  EXPECT_DOUBLE_EQ(zval[1][3][1], 9.0);
}

// TransfiniteJ between straight end lines i = 1 and i = 5 that are not
// parallel: node (i, j) lies between (1, j) and (5, j) at (i - 1) / 4.
TEST_F(GridGenTest, TransfiniteJInterpolatesAlongEachJLine) {
  makeGrid(5, 4, 2);
  fillNodes(1, 5, [&](int i, int j, double& x, double& y, double& b, double& top) {
    x = i == 1 ? 0.0 : i == 5 ? 8.0 + j : 50.0;
    y = i == 1 ? j : i == 5 ? 3.0 * j : -50.0;
    b = i == 1 ? 0.0 : i == 5 ? 4.0 : 50.0;
    top = b + 1.0;
  });
  Jtransfinite();
  // Node (4, 3): t = 0.75 between (0, 3, bed 0) and (11, 9, bed 4).
  EXPECT_DOUBLE_EQ(xval[4][3], 8.25);
  EXPECT_DOUBLE_EQ(yval[4][3], 7.5);
  EXPECT_DOUBLE_EQ(zval[4][3][1], 3.0);
  EXPECT_DOUBLE_EQ(xval[2][2], 2.5);  // t = 0.25 between (0, 2) and (10, 6)
  EXPECT_DOUBLE_EQ(yval[2][2], 3.0);
  EXPECT_DOUBLE_EQ(xval[3][1], 50.0);  // boundary line j = 1 untouched
}

// Boundary: a line without no-move points is spaced evenly between its ends;
// a no-move point at position 5 of a 9-node line splits it in two.
TEST_F(GridGenTest, BoundarySpacesNodesEvenlyBetweenAnchors) {
  rectangle(9, 4, 1.0, 1.0);
  const double xs[10] = {0, 0.0, 0.3, 2.9, 3.1, 6.0, 6.2, 6.4, 9.5, 12.0};
  for (int i = 1; i <= 9; ++i) {
    xval[i][1] = xs[i];
    zval[i][1][1] = xs[i];
    xval[i][4] = xs[i];
  }
  yval[5][1] = 1.0;  // the anchor lies off the straight line
  xval[1][3] = 5.0;  // a node of line i = 1
  addNoMove(5, 1);
  addNoMove(3, 3);  // interior: no anchor of any line
  sides();
  const double low[5] = {0, 0.0, 1.5, 3.0, 4.5};  // between x 0 and 6
  for (int i = 2; i <= 4; ++i) {
    EXPECT_DOUBLE_EQ(xval[i][1], low[i]) << i;
    EXPECT_DOUBLE_EQ(yval[i][1], 0.25 * (i - 1)) << i;
    EXPECT_DOUBLE_EQ(zval[i][1][1], low[i]) << i;
  }
  EXPECT_DOUBLE_EQ(xval[5][1], 6.0);
  EXPECT_DOUBLE_EQ(yval[5][1], 1.0);
  for (int i = 6; i <= 8; ++i) {
    EXPECT_DOUBLE_EQ(xval[i][1], 6.0 + 1.5 * (i - 5)) << i;  // between x 6 and 12
    EXPECT_DOUBLE_EQ(yval[i][1], 1.0 - 0.25 * (i - 5)) << i;
  }
  for (int i = 2; i <= 8; ++i) EXPECT_DOUBLE_EQ(xval[i][4], 1.5 * (i - 1)) << i;  // ends only
  EXPECT_DOUBLE_EQ(xval[1][3], 0.0);
  EXPECT_DOUBLE_EQ(yval[1][3], 2.0);
}

// Average on a 3 by 3 grid: the one interior node takes the mean of its four
// diagonal neighbours, not of its four edge neighbours.
TEST_F(GridGenTest, AverageTakesTheMeanOfTheDiagonalNeighbours) {
  rectangle(3, 3, 1.0, 1.0);
  xval[1][1] = 0.2;
  xval[3][3] = 2.6;
  xval[1][2] = -4.0;  // edge neighbours, left out
  zval[1][3][1] = 5.0;
  zval[3][1][1] = 1.0;
  xval[2][2] = 9.0;
  transfinite();
  EXPECT_DOUBLE_EQ(xval[2][2], 0.25 * (0.2 + 0.0 + 2.6 + 2.0));
  EXPECT_DOUBLE_EQ(yval[2][2], 1.0);
  EXPECT_DOUBLE_EQ(zval[2][2][1], 0.25 * (zval[1][1][1] + 5.0 + zval[3][3][1] + 1.0));
}

// One displaced node of a uniform grid is smoothed back; a displaced no-move
// point stays; with every interior node a no-move point nothing changes.
TEST_F(GridGenTest, AverageSmoothsADisplacedNodeAndKeepsNoMovePoints) {
  rectangle(7, 7, 1.0, 1.0);
  xval[3][4] += 0.6;
  zval[3][4][1] += 2.0;
  transfinite();
  for (int i = 1; i <= 7; ++i)
    for (int j = 1; j <= 7; ++j) {
      EXPECT_NEAR(xval[i][j], i - 1.0, 1e-12) << i << "," << j;
      EXPECT_NEAR(zval[i][j][1], bedPlane(i, j), 1e-12) << i << "," << j;
    }
  xval[3][4] += 0.6;
  addNoMove(3, 4);
  transfinite();
  EXPECT_DOUBLE_EQ(xval[3][4], 2.6);
  EXPECT_GT(xval[4][5], 3.0);  // a diagonal neighbour is drawn toward it

  resetModelState();
  rectangle(5, 4, 1.0, 1.0);
  xval[2][2] = 3.3;
  for (int i = 2; i <= 4; ++i)
    for (int j = 2; j <= 3; ++j) addNoMove(i, j);
  const Snapshot before = snapshot();
  transfinite();
  const Snapshot after = snapshot();
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.z, before.z);
}

// Without attractions a uniform rectangular grid is a fixed point of the
// elliptic equation.
TEST_F(GridGenTest, EllipticLeavesAUniformGridUniform) {
  rectangle(8, 6, 1.0, 0.5);
  const Snapshot before = snapshot();
  elliptic();
  const Snapshot after = snapshot();
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.z, before.z);
}

// A 3 by 3 grid of unit cells with a point attraction in i at node (1, 2),
// strength 1, decay 0.5: hi 2, lo 0, c = 2/3, f = 2.25; at node (2, 2)
// di = 1, so P = -2.25 exp(-0.5) = -1.3646940, and with a = g = 1, b = 0,
// x* = (4 + P) / 4 = 0.6588265 (toward the attraction). Each of the 21 sweeps
// halves the distance to x*; y stays.
TEST_F(GridGenTest, PointAttractionPullsTheNodeTowardItsLine) {
  rectangle(3, 3, 1.0, 1.0);
  addAttraction(1, 2, 0, 1.0, 0.5);
  elliptic();
  const double p = -2.25 * std::exp(-0.5);
  EXPECT_NEAR(P[2][2], p, 1e-12);
  EXPECT_NEAR(P[3][3], -2.25 * std::exp(-0.5 * std::sqrt(5.0)), 1e-12);
  EXPECT_NEAR(P[1][3], 0.0, 1e-12);  // di = 0
  EXPECT_NEAR(Q[2][2], 0.0, 0.0);
  const double xs = 1.0 + p / 4.0;
  EXPECT_NEAR(xs, 0.6588265, 1e-7);
  EXPECT_NEAR(xval[2][2], xs + (1.0 - xs) * std::pow(0.5, 21), 1e-12);
  EXPECT_DOUBLE_EQ(yval[2][2], 1.0);
}

// A line attraction in j at line 4 of a 7 by 7 grid pulls the j-lines on
// both sides toward it and keeps the boundary, the no-move point and the bed
// levels in place; P stays 0.
TEST_F(GridGenTest, LineAttractionPullsLinesTowardItAndKeepsFixedNodes) {
  rectangle(7, 7, 1.0, 1.0);
  addAttraction(3, 4, 3, 2.0, 0.3);
  addNoMove(2, 2);
  const Snapshot before = snapshot();
  elliptic();
  // f = 1 / (6/7)^2; Q at (5, 6): dj = 2, -s exp(-0.6) f 0.2.
  const double f = 49.0 / 36.0;
  EXPECT_NEAR(Q[5][6], -2.0 * std::exp(-0.6) * f * 0.2, 1e-12);
  EXPECT_NEAR(Q[5][2], 2.0 * std::exp(-0.6) * f * 0.2, 1e-12);
  EXPECT_NEAR(P[5][6], 0.0, 0.0);
  const Snapshot after = snapshot();
  for (int i = 1; i <= 7; ++i)
    for (int j = 1; j <= 7; ++j) {
      const std::size_t n = at(i, j);
      EXPECT_EQ(after.z[n], before.z[n]) << "bed levels stay";
      if (i == 1 || i == 7 || j == 1 || j == 7 || (i == 2 && j == 2)) {
        EXPECT_EQ(after.x[n], before.x[n]) << i << "," << j;
        EXPECT_EQ(after.y[n], before.y[n]) << i << "," << j;
      }
    }
  for (int i = 3; i <= 5; ++i) {
    EXPECT_GT(yval[i][2], 1.0) << i;  // below the line: moved up
    EXPECT_GT(yval[i][3], 2.0) << i;
    EXPECT_LT(yval[i][5], 4.0) << i;  // above: moved down
    EXPECT_LT(yval[i][6], 5.0) << i;
    EXPECT_NEAR(xval[i][3], i - 1.0, 1e-12) << i;  // no pull across i
  }
}

// A grid collapsed onto one point moves nothing and leaves P and Q at 0.
TEST_F(GridGenTest, EllipticOnADegenerateGridChangesNothing) {
  rectangle(4, 4, 0.0, 0.0);
  addAttraction(2, 2, 0, 1.0, 1.0);
  elliptic();
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      EXPECT_EQ(xval[i][j], 0.0);
      EXPECT_EQ(yval[i][j], 0.0);
      EXPECT_EQ(P[i][j], 0.0);
    }
}

// Write koordina on a 4 by 3 grid: twelve five-value lines, i outermost,
// in place of an earlier, longer file.
TEST_F(GridGenTest, WritesTheFiveValueNodeLinesIOutermost) {
  writeFile("koordina.new", std::string(2000, 'x') + "\r\n");
  rectangle(4, 3, 2.5, 1.0);
  yval[4][3] = -2.0;
  writekoor();
  const std::string text = readFile("koordina.new");
  const std::vector<std::string> lines = linesOf(text);
  ASSERT_EQ(lines.size(), 12u) << text;
  EXPECT_EQ(lines[0], "1 1 0.000000 0.000000 0.250000");
  EXPECT_EQ(lines[1], "1 2 0.000000 1.000000 0.000000");
  EXPECT_EQ(lines[3], "2 1 2.500000 0.000000 0.750000");
  EXPECT_EQ(lines[11], "4 3 7.500000 -2.000000 1.250000");
  EXPECT_NE(text.find("\r\n"), std::string::npos);
}

// koordina.new of an edited example grid, renamed to koordina, is read by the
// case reader into the same nodes (to the six decimals written).
TEST_F(GridGenTest, KoordinaNewIsReadBackIntoTheSameNodes) {
  namespace fs = std::filesystem;
  for (const char* name : {"control", "koordina"})
    fs::copy_file(examplePath(std::string("channel/") + name), fs::path(folder) / name);
  kread();
  for (int i = 1; i <= xnumber; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      xval[i][j] += 0.1234567 * i;
      yval[i][j] -= 0.0314159 * j * j;
      zval[i][j][1] = -0.5 + 0.01 * i * j;
    }
  const Snapshot written = snapshot();
  writekoor();
  fs::rename(fs::path(folder) / "koordina.new", fs::path(folder) / "koordina");
  resetModelState();
  kread();
  const Snapshot read = snapshot();
  ASSERT_EQ(read.x.size(), written.x.size());
  for (std::size_t n = 0; n < read.x.size(); ++n) {
    EXPECT_NEAR(read.x[n], written.x[n], 5e-7) << n;
    EXPECT_NEAR(read.y[n], written.y[n], 5e-7) << n;
    EXPECT_NEAR(read.z[n], written.z[n], 5e-7) << n;
  }
}

}  // namespace
