// Fixtures of the sediment tests: box grids with the flow fields set by hand.
#pragma once

#include <string>

#include "flow/metric.h"
#include "flow/testgrid.h"
#include "model/control.h"
#include "model/flowfields.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "model/tables.h"

class SedimentTest : public GeometryTest {
 protected:
  void SetUp() override {
    GeometryTest::SetUp();
    setControlDefaults();
    resetCaseTables();
    for (int l = 0; l < 20; ++l) gsize[l] = fallvelo[l] = inflow[l] = 0.0;
    Equation = 0;
  }
};

// A box grid of nx x ny nodes of 1 m with cells 2..nz over a flat bed at 0
// and the surface at `depth`, l sizes, geometry by metric, the flow at rest,
// every column and cell active.
inline void restingBox(int nx, int ny, int nz, int nl, double depth) {
  makeGrid(nx, ny, nz, nl);
  fillBox(1.0, 1.0, depth);
  metric();
  for (int i = 0; i <= nx + 1; ++i)
    for (int j = 0; j <= ny + 1; ++j) {
      kblok[i][j] = 1;
      for (int k = 0; k <= nz + 1; ++k) OBlok[i][j][k] = 1;
    }
}

// Every cell and boundary entry of a [0..x+1][0..y+1][0..z+1] field.
inline void fillField(double*** a, double value) {
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) a[i][j][k] = value;
}

// A uniform flow of U m/s along +i in every cell of a box grid: the
// velocities, and the face mass fluxes (kg/s) of the faces i 1..xnumber,
// nothing across j and k.
inline void uniformFlow(double U) {
  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j <= ynumber + 2; ++j)
      for (int k = 0; k <= znumber + 2; ++k) xvel[i][j][k] = U;
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) {
        flow1[i][j][k] = i >= 1 && i <= xnumber && j >= 2 && j <= ynumber && k >= 2 && k <= znumber
                             ? 1000.0 * U * m_ar_x[i][j][k]
                             : 0.0;
        flow2[i][j][k] = flow3[i][j][k] = 0.0;
      }
}

// The log of the test's case folder, CR LF turned into '\n'.
inline std::string plainText(const std::string& s) {
  std::string out;
  for (std::size_t n = 0; n < s.size(); ++n)
    if (!(s[n] == '\r' && n + 1 < s.size() && s[n + 1] == '\n')) out += s[n];
  return out;
}

// Sediment (m3/s) through the inlet face and the outlet face of size l, with
// the upwind concentration of each face.
inline double inletFlux(int l) {
  double q = 0.0;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      const double F = flow1[1][j][k];
      q += 0.001 * F * (F >= 0 ? conc[l][1][j][k] : conc[l][2][j][k]);
    }
  return q;
}
inline double outletFlux(int l) {
  double q = 0.0;
  const int x = xnumber;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      const double F = flow1[x][j][k];
      q += 0.001 * F * (F > 0 ? conc[l][x][j][k] : conc[l][x + 1][j][k]);
    }
  return q;
}
