// The pressure force of the momentum equations: linear and hydrostatic
// pressures, the one-sided differences, and an equation number it does not know.
#include "flow/pressure_source.h"

#include "flow/flowfixture.h"

namespace {

class PressureSource : public FluxTest {};

void clearSource() {
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) source[i][j][k] = 0;
}

double cellVolume(int i, int j, int k) { return 2.0 * m_armap[i][j] * m_dist_z[i][j][k]; }

// A pressure g x + h y pushes each cell with -(g, h) times its volume, on a
// grid along x and one turned by 30 degrees, single-block and across the
// joints of a side block whose grid spacing matches the main block's; the
// first and last sections included. A uniform pressure adds nothing.
TEST_F(PressureSource, LinearPressureGivesTheGradientTimesTheVolume) {
  struct Case {
    int s;  // MBStart, 0 for a single block
    double turn;
  };
  for (const Case& t : {Case{0, 0}, Case{0, 30}, Case{3, 0}, Case{-3, 30}}) {
    SCOPED_TRACE(std::to_string(t.s) + " turned " + std::to_string(t.turn));
    makeFlowGrid(12, 6, 5, t.s ? 1 : 0);
    if (t.s)
      fillTJunction({8, t.s, 0.9, 0.9, 0.9, 0.9});
    else
      fillBox(0.9, 0.7, 1.8);
    rotatePlan(t.turn);
    prepareGeometry();
    setWallFlags();
    for (double uniform : {0.0, 1.0}) {
      for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j)
          for (int k = 1; k <= znumber + 1; ++k) {
            double x = 0, y = 0, z = 0;
            if (innerCell({i, j, k})) cellCentre(i, j, k, x, y, z);
            Pres[i][j][k] = uniform ? 250.0 : 40.0 * x - 15.0 * y;
          }
      for (int e = 1; e <= 2; ++e) {
        clearSource();
        Equation = e;
        pressure_source();
        for (int i = 2; i <= xnumber; ++i)
          for (int j = 2; j <= ynumber; ++j)
            for (int k = 2; k <= znumber; ++k) {
              const double expected = uniform ? 0 : -(e == 1 ? 40.0 : -15.0) * cellVolume(i, j, k);
              EXPECT_NEAR(source[i][j][k], expected, 1e-10) << e << ": " << i << "," << j << "," << k;
            }
      }
    }
  }
}

// The hydrostatic pressure under a sloping surface lifts each cell with
// rho g times its volume (the w equation); level grids of uneven columns.
TEST_F(PressureSource, HydrostaticPressureCarriesTheCellWeight) {
  makeFlowGrid(8, 6, 6);
  fillNodes(1, xnumber, [](int i, int j, double& x, double& y, double& bed, double& top) {
    x = 1.0 * (i - 1) + 0.1 * (j - 1);
    y = 0.8 * (j - 1);
    bed = 0.05 * i - 0.03 * j + 0.02 * std::sin(1.0 * i * j);
    top = 2.0 - 0.01 * i + 0.004 * j;
  });
  prepareGeometry();
  setWallFlags();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      const double surface = 0.25 * (zval[i][j][znumber] + zval[i - 1][j][znumber] + zval[i][j - 1][znumber] +
                                     zval[i - 1][j - 1][znumber]);
      for (int k = 2; k <= znumber; ++k) {
        double x, y, z;
        cellCentre(i, j, k, x, y, z);
        Pres[i][j][k] = 1000.0 * 9.81 * (surface - z);
      }
    }
  clearSource();
  Equation = 3;
  pressure_source();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k)
        EXPECT_NEAR(source[i][j][k], 1000.0 * 9.81 * cellVolume(i, j, k), 1e-9) << i << "," << j << "," << k;
}

// Hand values with p = i^2 along i on a unit box (A = 1): a wall on either
// side, the first and last sections and an inner cell; in a grid with a
// side block, the last section before it and the block's first section,
// which takes the joined bank cell as its upstream neighbour.
TEST_F(PressureSource, OneSidedDifferencesWhereANeighbourIsMissing) {
  struct Cell {
    int i, j, wall;
    double single, multi;  // u source: -0.5 A (two-cell difference), -A (one-cell difference)
  };
  // p(i) = i^2: central (p(i+1) - p(i-1)) / 2 = 2i, forward 2i + 1, backward 2i - 1.
  const Cell cells[] = {
      {2, 3, 0, -(2 * 2 + 1), -(2 * 2 + 1)},   // first section: forward
      {5, 3, 0, -2 * 5, -2 * 5},               // central
      {5, 4, 1, -(2 * 5 + 1), -(2 * 5 + 1)},   // wall on the low side: forward
      {6, 4, -1, -(2 * 6 - 1), -(2 * 6 - 1)},  // wall on the high side: backward
      {8, 3, 0, -2 * 8, -(2 * 8 - 1)},         // the last section before the side block
  };
  for (int s : {0, 3}) {
    SCOPED_TRACE(s);
    makeFlowGrid(12, 6, 5, s ? 1 : 0);
    if (s)
      fillTJunction({8, s, 1.0, 1.0, 1.0, 1.0}, [](double, double, double& bed, double& top) { bed = 0, top = 4.0; });
    else
      fillBox(1.0, 1.0, 4.0);  // four levels of 1
    prepareGeometry();
    for (const Cell& c : cells) WallI[c.i][c.j][3] = c.wall;
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) Pres[i][j][k] = double(i) * i;
    clearSource();
    Equation = 1;
    pressure_source();
    for (const Cell& c : cells) EXPECT_NEAR(source[c.i][c.j][3], s ? c.multi : c.single, 1e-12) << c.i << "," << c.j;
    if (s) {
      // First section of the side block: 0.5 (p(i0 + 1) - p(bank cell)), along
      // -y; the i-face normal has no x part, so u takes nothing from it, v all.
      const int i0 = 9, jj = 3, m = jj + s - 2;
      EXPECT_NEAR(source[i0][jj][3], 0, 1e-12);
      clearSource();
      Equation = 2;
      pressure_source();
      EXPECT_NEAR(source[i0][jj][3], 0.5 * (10.0 * 10.0 - double(m) * m), 1e-12);
    }
  }
}

TEST_F(PressureSource, UnknownEquationIsAnInternalError) {
  makeFlowGrid(5, 5, 5);
  fillBox(1.0, 1.0, 2.0);
  Equation = 4;
  EXPECT_EXIT(pressure_source(), ::testing::ExitedWithCode(251), "");
  EXPECT_NE(readFile("boogie").find("Error for pressure gradient calculation"), std::string::npos);
  EXPECT_EQ(readFile("boogie").substr(readFile("boogie").size() - 39), "Error for pressure gradient calculation");
}

}  // namespace
