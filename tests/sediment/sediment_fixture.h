// Fixtures of the sediment tests: box grids with the flow fields set by hand.
#pragma once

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
