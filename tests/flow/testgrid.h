// Grids built by hand for the geometry and bed-change tests.
#pragma once

#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "model/grid.h"
#include "model/kyalloc.h"
#include "model/sediment.h"
#include "support/testcase.h"

// A case folder per test; death tests fork without re-running the test, so
// that the parent reads the log the child wrote in this test's folder.
class GeometryTest : public CaseFolderTest {
 protected:
  void SetUp() override {
    CaseFolderTest::SetUp();
    GTEST_FLAG_SET(death_test_style, "fast");
    FlagBedChangePending = 0;
    FlagLoggfilReplayed = 0;
    FlagBedChangeApplied = 0;
  }
};

// Sizes the grid, spreads the levels evenly over the depth and creates the arrays.
inline void makeGrid(int nx, int ny, int nz, int nl = 0) {
  xnumber = nx;
  ynumber = ny;
  znumber = nz;
  lnumber = nl;
  for (int k = 1; k <= nz; ++k) zdistrib[k] = 100.0 * (k - 1) / (nz - 1);
  ASSERT_EQ(kyalloc(), 0);
}

// Node (i, j) at plan point (x, y), its column from bed to top by zdistrib.
inline void setNode(int i, int j, double x, double y, double bed, double top) {
  xval[i][j] = x;
  yval[i][j] = y;
  for (int k = 1; k <= znumber; ++k) {
    zval[i][j][k] = bed + (top - bed) * zdistrib[k] * 0.01;
    Xc[i][j][k] = x;
    Yc[i][j][k] = y;
  }
}

// Every node i 1..n_x, j 1..n_y from a function of (i, j) giving x, y, bed, top.
using NodeFunction = std::function<void(int i, int j, double& x, double& y, double& bed, double& top)>;
inline void fillNodes(int i1, int i2, const NodeFunction& node) {
  for (int i = i1; i <= i2; ++i)
    for (int j = 1; j <= ynumber; ++j) {
      double x, y, bed, top;
      node(i, j, x, y, bed, top);
      setNode(i, j, x, y, bed, top);
    }
}

// A rectangular box grid: i along +x (dx), j along +y (dy), flat bed at 0, top at depth.
inline void fillBox(double dx, double dy, double depth) {
  fillNodes(1, xnumber, [&](int i, int j, double& x, double& y, double& bed, double& top) {
    x = (i - 1) * dx;
    y = (j - 1) * dy;
    bed = 0;
    top = depth;
  });
}

// Sum of the outward vector areas of cell (i, j, k) from metric's arrays.
struct Vec3 {
  double x = 0, y = 0, z = 0;
};
inline Vec3 outwardAreaSum(int i, int j, int k) {
  Vec3 s;
  auto plan = [&](double sign, double area, double* normal) {
    s.x += sign * area * normal[0];
    s.y += sign * area * normal[1];
  };
  plan(+1, m_ar_x[i][j][k], m_vec_x[i][j]);
  plan(-1, m_ar_x[i - 1][j][k], m_vec_x[i - 1][j]);
  plan(+1, m_ar_y[i][j][k], m_vec_y[i][j]);
  plan(-1, m_ar_y[i][j - 1][k], m_vec_y[i][j - 1]);
  for (int c = 0; c < 3; ++c) {
    double top = m_ar_z[i][j][k] * m_vec_z[i][j][k][c];
    double bottom = m_ar_z[i][j][k - 1] * m_vec_z[i][j][k - 1][c];
    (c == 0 ? s.x : c == 1 ? s.y : s.z) += top - bottom;
  }
  return s;
}

// Levels of a node column as a function of its plan position.
using LevelFunction = std::function<void(double x, double y, double& bed, double& top)>;
inline void flatLevels(double, double, double& bed, double& top) {
  bed = 0;
  top = 1.5;
}

// A T-junction: a main block of sections 1..nm (i along +x by dx, j along +y
// by dy, bank j = 1 at y = 0) and one side block behind it, sections
// nm+1..xnumber, joined with MBStart s. Right bank (s >= 0): the side block
// runs i along -y and j along +x; left bank (s < 0): i along +y, j along -x.
// Its first node line lies `delta` off the bank (inside the main channel when
// delta < 0), each node at the x of the bank node it faces; later lines
// follow every `spacing`.
struct TJunction {
  int nm, s;
  double dx = 1.0, dy = 0.8, delta = 0.6, spacing = 0.7;
};
inline void fillTJunction(const TJunction& t, const LevelFunction& levels = flatLevels) {
  const int ny = ynumber, i0 = t.nm + 1;
  auto put = [&](int i, int j, double x, double y) {
    double bed, top;
    levels(x, y, bed, top);
    setNode(i, j, x, y, bed, top);
  };
  for (int i = 1; i <= t.nm; ++i)
    for (int j = 1; j <= ny; ++j) put(i, j, (i - 1) * t.dx, (j - 1) * t.dy);
  for (int i = i0; i <= xnumber; ++i)
    for (int j = 1; j <= ny; ++j) {
      const double off = t.delta + (i - i0) * t.spacing;
      if (t.s >= 0)
        put(i, j, (j + t.s - 3) * t.dx, -off);
      else
        put(i, j, (ny - t.s - j - 2) * t.dx, (ny - 1) * t.dy + off);
    }
  MBNo = 1;
  MBSkjot[1] = t.nm;
  MBStart[1] = t.s;
}
