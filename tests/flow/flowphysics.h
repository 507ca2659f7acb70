// Fixtures of the turbulence, wall-law and porous-layer tests: box grids with
// their geometry, and the fields that the solver set-up would fill, set by hand.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "flow/metric.h"
#include "flow/testgrid.h"
#include "model/coefficients.h"
#include "model/control.h"
#include "model/flowfields.h"
#include "model/settings.h"

class FlowPhysicsTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    setControlDefaults();
    Xkappa = 0.4;
    Iter = 1;
  }
  // The log as written, with CR LF turned into '\n'.
  std::string logText() const {
    std::string s = readFile("boogie"), out;
    for (std::size_t n = 0; n < s.size(); ++n)
      if (!(s[n] == '\r' && n + 1 < s.size() && s[n + 1] == '\n')) out += s[n];
    return out;
  }
};

// A box grid (i along x by dx, j along y by dy, flat bed at `bed`) with the
// given vertical levels in percent of the depth, and its geometry.
inline void boxGrid(int nx, int ny, const std::vector<double>& levels, double dx, double dy, double depth,
                    double bed = 0.0) {
  makeGrid(nx, ny, int(levels.size()));
  for (int k = 1; k <= znumber; ++k) zdistrib[k] = levels[k - 1];
  fillNodes(1, xnumber, [&](int i, int j, double& x, double& y, double& b, double& top) {
    x = (i - 1) * dx;
    y = (j - 1) * dy;
    b = bed;
    top = bed + depth;
  });
  metric();
}

// Zeroes wap and source over the whole array.
inline void clearEquation() {
  const std::size_t n = std::size_t(xnumber + 2) * (ynumber + 2) * (znumber + 2);
  std::memset(&wap[0][0][0], 0, n * sizeof(double));
  std::memset(&source[0][0][0], 0, n * sizeof(double));
}

// Sets one value in every cell of a field, boundary layers included.
inline void fillField(double*** a, double value) {
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) a[i][j][k] = value;
}

inline bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
