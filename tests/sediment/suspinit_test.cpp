// Sediment set-up: the entrance shear stress, the start field scaled to the
// given inflow, the Shields bed composition, point sources and the stops.
#include <cmath>
#include <string>

#include "model/flowfields.h"
#include "model/sediment.h"
#include "model/settings.h"
#include "sediment/sediment_fixture.h"
#include "sediment/suspinit.h"

namespace {

class SuspinitTest : public SedimentTest {
 protected:
  // 4 x 3 cells of 1 m, 1 m deep in 5 cells of 0.2 m, one size of 0.3 mm
  // falling at 0.04 m/s, a bed of it, bed shear 2 N/m2 everywhere, a uniform
  // flow of 0.5 m/s; no entrance hydraulics (the inlet keeps row 2).
  void box(int sizes = 1) {
    restingBox(5, 4, 6, sizes, 1.0);
    uniformFlow(0.5);
    ManArray[0] = 50.0;
    for (int l = 1; l <= sizes; ++l) {
      gsize[l] = 0.3e-3;
      fallvelo[l] = 0.04;
    }
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j) {
        bedshear[i][j] = j >= 2 && j <= ynumber ? 2.0 : -2.0;
        if (i >= 2 && i <= xnumber && j >= 2 && j <= ynumber) bedgrain[1][i][j] = 1.0;
      }
  }
  std::string log() const { return plainText(readFile("boogie")); }
};

// tau_in = 9810 (U/M)^2 / R^0.3333 = 3.924 N/m2 for U = 1 m/s, M = 50, R = 1 m.
// The inlet row is row 2 raised to that mean over the computed columns; the
// -2.0 of a wall entry neither counts nor changes.
TEST_F(SuspinitTest, EntranceShearRaisesTheInletRow) {
  struct Case {
    const char* name;
    double row2, radius, inlet;
  } cases[] = {
      {"four columns at 1 N/m2", 1.0, 1.0, 3.924},
      {"row 2 above the entrance shear", 5.0, 1.0, 5.0},
      {"no hydraulic radius: row 2 kept", 1.0, 0.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    restingBox(4, 5, 4, 1, 1.0);
    gsize[1] = 0.3e-3;
    fallvelo[1] = 0.04;
    ManArray[0] = 50.0;
    avvelocity[1] = 1.0;
    radius[1] = c.radius;
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 1; j <= ynumber; ++j) bedshear[i][j] = j == 1 ? -2.0 : c.row2 + (i == xnumber ? j : 0);
    ASSERT_EQ(suspinit(), 0);
    for (int j = 2; j <= ynumber; ++j) {
      EXPECT_NEAR(bedshear[1][j], c.inlet, 1e-5) << j;
      EXPECT_EQ(bedshear[xnumber + 1][j], bedshear[xnumber][j]) << j;
      EXPECT_TRUE(std::isfinite(conc[1][1][j][2]));
    }
    EXPECT_EQ(bedshear[1][1], -2.0);
  }
}

// The start field: the bed value cb p + 1e-15 in the bed cell and the
// profile above it (hand values for Z = 0.04 / (0.4 sqrt(0.002)), a = 0.1 m,
// h' = 0.9 m, z = 0.2, 0.4, 0.6, 0.8 m), nothing at the surface; each size
// scaled so that it carries its inflow in through the inlet face. Inflow 0
// gives an empty field, a negative inflow the profile unscaled.
TEST_F(SuspinitTest, StartFieldCarriesTheGivenInflow) {
  const double shape[] = {1.0, 0.1574717053883617, 0.01575167621610862, 0.0020300459381023205,
                          9.146581291296443e-05};
  for (double given : {1.0, 0.0, -1.0}) {
    SCOPED_TRACE(given);
    resetModelState();
    box();
    inflow[1] = given;
    ASSERT_EQ(suspinit(), 0);
    const double cb = conc[1][3][2][0];
    ASSERT_GT(cb, 0.0);
    if (given > 0) {
      EXPECT_NEAR(inletFlux(1) * density * 1000.0, given, 1e-3 * given);
    }
    const double scale = given < 0 ? 1.0 : conc[1][3][2][2] / (cb + 1e-15);
    if (given == 0.0) {
      EXPECT_EQ(scale, 0.0);
    }
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          const double c = conc[1][i][j][k];
          EXPECT_EQ(conc[0][i][j][k], c);
          if (given == 0.0) {
            EXPECT_EQ(c, 0.0) << i << j << k;
          }
        }
    // A column inside the grid.
    for (int k = 2; k <= znumber; ++k)
      EXPECT_NEAR(conc[1][3][2][k], scale * (cb + 1e-15) * shape[k - 2], 1e-12 * scale * cb) << k;
    EXPECT_EQ(conc[1][3][2][znumber + 1], 0.0);
    EXPECT_EQ(conc[1][3][2][znumber + 2], 0.0);
  }
}

// Bed shear 300 k = 2 N/m2, s = 2.65, theta_c = 0.047: dc = 2.62893 mm; sizes
// of 4, 2 and 1 mm (coarsest first) take 0.55779, 0.40000 and 0.04221.
TEST_F(SuspinitTest, ShieldsBedComposition) {
  box(3);
  const double d[] = {0, 4e-3, 2e-3, 1e-3};
  for (int l = 1; l <= 3; ++l) gsize[l] = d[l];
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) kinen[i][j][2] = 2.0 / 300.0;
  BedFlags[0] = 1;
  ASSERT_EQ(suspinit(), 0);
  const double expected[] = {0, 0.557791549313295, 0.40000263763838495, 0.04220581304832005};
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j) {
      double sum = 0;
      for (int l = 1; l <= 3; ++l) {
        EXPECT_NEAR(bedgrain[l][i][j], expected[l], 1e-9) << l;
        sum += bedgrain[l][i][j];
      }
      EXPECT_NEAR(sum, 1.0, 1e-12);
    }
  EXPECT_NE(log().find("Using Shield's initialization for bed grain size distribution\n"), std::string::npos);
  EXPECT_EQ(log().find("Error in"), std::string::npos);

  // A size exactly twice the critical diameter has everything finer: the
  // coarser size gets nothing. One size: no Shields initialisation.
  const double dc = 300.0 * kinen[2][2][2] / ((density - 1.0) * shieldscoeff * 9.81 * 1000.0);
  gsize[2] = 2.0 * dc;
  ASSERT_EQ(suspinit(), 0);
  EXPECT_EQ(bedgrain[1][3][3], 0.0);
  resetModelState();
  box(1);
  BedFlags[0] = 1;
  ASSERT_EQ(suspinit(), 0);
  EXPECT_EQ(bedgrain[1][3][3], 1.0);
}

// Point sources set the start value of their cells; cells past the arrays'
// end (the data sets allow n+4) and the bed-concentration slot are skipped
// and reported.
TEST_F(SuspinitTest, PointSourcesStayInsideTheArrays) {
  box();
  inflow[1] = 1.0;
  pointsource[1] = 0.25;
  i_pointsource = 3;
  j_pointsource = 3;
  k_pointsource = 4;
  ASSERT_EQ(suspinit(), 0);
  EXPECT_EQ(conc[1][3][3][4], 0.25);
  EXPECT_EQ(log().find("Point source outside the grid"), std::string::npos);

  // A box from the last cell to x+3 and from the bed slot up to the bed cell:
  // the 3 cells at x+3 and the 3 bed slots of the others are skipped.
  i_pointsource = xnumber;
  i2_pointsource = xnumber + 3;
  j_pointsource = 2;
  j2_pointsource = 2;
  k_pointsource = 0;
  k2_pointsource = 2;
  const double bedSlot = conc[1][xnumber][2][0];
  ASSERT_EQ(suspinit(), 0);
  EXPECT_EQ(conc[1][xnumber + 2][2][2], 0.25);
  EXPECT_EQ(conc[1][xnumber][2][1], 0.25);
  EXPECT_EQ(conc[1][xnumber][2][0], bedSlot);
  EXPECT_NE(log().find("Point source outside the grid: 6 cells skipped\n"), std::string::npos);
}

// Without bed composition and inflow the inlet column has nothing to
// normalise: it stays empty, and the start field is finite.
TEST_F(SuspinitTest, EmptyInletColumn) {
  box();
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) bedgrain[1][i][j] = 0.0;
  ASSERT_EQ(suspinit(), 0);
  for (int j = 2; j <= ynumber; ++j) {
    EXPECT_EQ(bedgrain[1][1][j], 0.0);
    for (int k = 2; k <= znumber; ++k) EXPECT_TRUE(std::isfinite(conc[1][1][j][k]));
  }
  EXPECT_NE(log().find("No bed composition in 3 columns of the inlet: left empty\n"), std::string::npos);
}

// A size missing from the bed but entering gets 0.01 of the inlet column,
// which adds up to 1.
TEST_F(SuspinitTest, InletCompositionAddsUpToOne) {
  box(2);
  inflow[1] = 1.0;
  inflow[2] = 1.0;
  ASSERT_EQ(suspinit(), 0);
  for (int j = 2; j <= ynumber; ++j) {
    EXPECT_NEAR(bedgrain[1][1][j], 1.0 / 1.01, 1e-15);
    EXPECT_NEAR(bedgrain[2][1][j], 0.01 / 1.01, 1e-15);
  }
}

// What stops the set-up: a size without diameter or no sizes at all (the
// computation must not run), and a formula letter it does not know (exit 1).
TEST_F(SuspinitTest, Stops) {
  box();
  gsize[1] = 0.0;
  EXPECT_EQ(suspinit(), 1);
  EXPECT_NE(log().find("Error, diameter for size 1 = 0.000000\n"), std::string::npos);
  gsize[1] = 0.3e-3;
  lnumber = 0;
  EXPECT_EQ(suspinit(), 1);
  lnumber = 1;
  SedimentFormula = 'Q';
  EXPECT_EXIT(suspinit(), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(log().find("Error in bed concentration calling - suspinit\n"), std::string::npos);
}

}  // namespace
