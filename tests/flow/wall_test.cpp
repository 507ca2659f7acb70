// Rough-wall laws against the log law: wall shear, k in local equilibrium and
// the fixed epsilon of a bed cell, friction along the wall only, the
// differences of the two variants, and their fatal errors.
#include <cmath>

#include "flow/flowphysics.h"
#include <filesystem>

#include "flow/turbulence.h"
#include "flow/wall.h"
#include "model/files.h"
#include "model/sediment.h"
#include "model/status.h"

namespace {

using WallLawTest = FlowPhysicsTest;

const char* variantName(int flagWallAll) { return flagWallAll == 0 ? "wallall" : "wall"; }

void runWallLaw(int equation) {
  Equation = equation;
  if (FlagWallAll == 0)
    wallall();
  else
    wall();
}

// A flat bed under 2 x 2 x 2 cells of plan 1.0 x 1.2 m, each 2d high; the
// bed cell (2, 2, 2) has the bed as its only wall.
void bedCellGrid(double d) {
  boxGrid(3, 3, {0, 50, 100}, 1.0, 1.2, 4 * d);
  WallK[2][2][2] = 1;
  Wall[2][2][2] = 1;
}

struct LogLawRow {
  double d, ks, U;
  int model;
};
const LogLawRow LogLawRows[] = {
    {0.05, 0.01, 1.0, 0}, {0.5, 0.05, 2.0, 0}, {0.02, 0.002, 0.3, 0}, {0.05, 0.01, 1.0, 1}, {0.5, 0.05, 2.0, 1}};

double cmuOf(int model) { return model == 0 ? 0.09 : 0.085; }

// Log-law flow u = (u*/kappa) ln(30 y / ks) over the bed: the cell at y = d
// gives the wall shear rho u*^2; k in local equilibrium is u*^2 / sqrt(Cmu),
// from any start; epsilon is fixed at u*^3 / (kappa d).
TEST_F(WallLawTest, BedCellFollowsTheRoughWallLogLaw) {
  for (int variant : {0, 1})
    for (const LogLawRow& r : LogLawRows) {
      SCOPED_TRACE(testing::Message() << variantName(variant) << " d " << r.d << " ks " << r.ks << " U " << r.U
                                      << " model " << r.model);
      resetModelState();
      bedCellGrid(r.d);
      FlagWallAll = variant;
      TurbulenceModel = r.model;
      XksWall = 1.0;  // a wall roughness the bed cell must not use
      Xks[2][2] = r.ks;
      const double ustar = 0.4 * r.U / std::log(30.0 * r.d / r.ks);
      const double kEquilibrium = ustar * ustar / std::sqrt(cmuOf(r.model));
      fillField(xvel, r.U);
      fillField(kinen, kEquilibrium);

      clearEquation();
      runWallLaw(1);
      const double area = m_ar_z[2][2][1];
      EXPECT_NEAR(wap[2][2][2] * r.U / area, 1000.0 * ustar * ustar, 2e-4 * 1000.0 * ustar * ustar);
      EXPECT_EQ(source[2][2][2], 0.0);  // the bed does not brake u directly

      // k: the terms that turbulence put there are discarded or overwritten.
      for (double start : {0.1, 10.0}) {
        double k = start * kEquilibrium;
        for (int n = 0; n < 3; ++n) {
          fillField(wap, 7.0);
          fillField(source, 7.0);
          kinen[2][2][2] = k;
          runWallLaw(5);
          k = source[2][2][2] / wap[2][2][2];
        }
        EXPECT_NEAR(k, kEquilibrium, 2e-4 * kEquilibrium) << "start " << start;
        EXPECT_EQ(wap[3][3][2], 7.0);  // cells without a wall are not touched
      }

      kinen[2][2][2] = kEquilibrium;
      clearEquation();
      runWallLaw(6);
      EXPECT_NEAR(source[2][2][2] / wap[2][2][2], ustar * ustar * ustar / (0.4 * r.d),
                  3e-4 * ustar * ustar * ustar / (0.4 * r.d));
    }
}

// Component c of the wall force on the cell: the source minus the part of the
// centre coefficient that acts on the cell's own velocity.
double wallForce(int equation, int i, int j, int k, double velocity) {
  clearEquation();
  runWallLaw(equation);
  return source[i][j][k] - wap[i][j][k] * velocity;
}

// The friction brakes only the velocity along the wall face: on a sloping bed
// the force lies in the bed plane, and a flow straight across the bed is not
// braked; on a bank the w equation is braked as a whole.
TEST_F(WallLawTest, FrictionActsAlongTheWallFaceOnly) {
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variantName(variant));
    resetModelState();
    makeGrid(4, 3, 3);
    fillNodes(1, xnumber, [](int i, int j, double& x, double& y, double& bed, double& top) {
      x = 1.0 * (i - 1);
      y = 0.8 * (j - 1);
      bed = -0.3 * x + 0.1 * y;
      top = 2.0;
    });
    metric();
    FlagWallAll = variant;
    TurbulenceModel = 0;
    Xks[3][2] = 0.01;
    XksWall = 0.02;
    WallK[3][2][2] = 1;
    Wall[3][2][2] = 1;
    fillField(kinen, 0.01);
    const double* n = m_vec_z[3][2][1];
    ASSERT_GT(std::fabs(n[0]), 0.2);  // a face really tilted

    const double U[3] = {1.0, 0.3, 0.2};
    fillField(xvel, U[0]);
    fillField(yvel, U[1]);
    fillField(zvel, U[2]);
    double force[3], along = 0, normal = 0;
    for (int c = 0; c < 3; ++c) {
      force[c] = wallForce(c + 1, 3, 2, 2, U[c]);
      normal += force[c] * n[c];
      along += force[c] * force[c];
    }
    EXPECT_GT(std::sqrt(along), 1e-3);
    EXPECT_NEAR(normal, 0.0, 1e-12 * std::sqrt(along));

    fillField(xvel, n[0]);
    fillField(yvel, n[1]);
    fillField(zvel, n[2]);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(wallForce(c + 1, 3, 2, 2, n[c]), 0.0, 1e-12) << c;

    // A bank above the first layer: w braked in wap alone, u braked, v (across) not.
    WallJ[2][2][3] = 1;
    Wall[2][2][3] = 1;
    fillField(xvel, 1.0);
    fillField(yvel, 0.5);
    fillField(zvel, 0.2);
    clearEquation();
    runWallLaw(3);
    EXPECT_GT(wap[2][2][3], 0.0);
    EXPECT_EQ(source[2][2][3], 0.0);
    EXPECT_LT(wallForce(1, 2, 2, 3, 1.0), 0.0);
    EXPECT_NEAR(wallForce(2, 2, 2, 3, 0.5), 0.0, 1e-15);
  }
}

// Friction term E of one face, by the law: 31.62 sqrt(1000 sqrt(Cmu) k) kappa A / L.
double frictionOf(double k, double kappa, double area, double L) {
  return 31.62 * std::sqrt(300.0 * k) * kappa * area / L;
}

// A bed cell against the bank: wallall adds the bank face (wall roughness)
// and the bed face (bed roughness); wall takes the nearer face, with the bed
// roughness, as the cell lies in the first layer.
TEST_F(WallLawTest, BedCellAgainstTheBank) {
  const double k = 0.004, dy = 0.5, d = 0.1;
  boxGrid(3, 3, {0, 50, 100}, 1.0, dy, 4 * d);  // the bank 0.25 m, the bed 0.1 m from the centre
  TurbulenceModel = 0;
  XksWall = 0.03;
  Xks[2][2] = 0.01;
  WallJ[2][2][2] = 1;
  WallK[2][2][2] = 1;
  Wall[2][2][2] = 1;
  fillField(kinen, k);
  fillField(xvel, 1.0);
  const double bankArea = m_ar_y[2][1][2], bedArea = m_ar_z[2][2][1];
  const double bank = frictionOf(k, 0.4, bankArea, std::log(30 * dy / 2 / 0.03));
  const double bed = frictionOf(k, 0.4, bedArea, std::log(30 * d / 0.01));
  FlagWallAll = 0;
  clearEquation();
  runWallLaw(1);
  EXPECT_NEAR(wap[2][2][2], bank + bed, 1e-12);
  FlagWallAll = 1;
  clearEquation();
  runWallLaw(1);
  EXPECT_NEAR(wap[2][2][2], bed, 1e-12);
}

// wall: the nearest wall serves every equation; of two faces within 0.01 %
// the i-face goes before the j-face and the j-face before the k-face.
TEST_F(WallLawTest, NearestWallAndItsTieBreak) {
  struct Case {
    double dx, dy;   // plan cell size; the cell height is 0.2 (d = 0.1)
    bool iFlag;      // walls: i and j, else j and k
    char expected;   // face used for the momentum equations
  } cases[] = {
      {1.0, 0.2 * (1 + 0.5e-4), false, 'j'},
      {1.0, 0.2 * (1 + 2e-4), false, 'k'},
      {0.3, 0.3, true, 'i'},
      {0.3 * (1 + 2e-4), 0.3, true, 'j'},
  };
  FlagWallAll = 1;
  TurbulenceModel = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " expected " << c.expected);
    resetModelState();
    boxGrid(3, 3, {0, 50, 100}, c.dx, c.dy, 0.4);
    XksWall = 0.5;
    Xks[2][2] = 0.01;
    if (c.iFlag) WallI[2][2][2] = 1;
    WallJ[2][2][2] = 1;
    if (!c.iFlag) WallK[2][2][2] = 1;
    Wall[2][2][2] = 1;
    fillField(kinen, 0.004);
    fillField(xvel, 1.0);
    fillField(yvel, 0.4);
    fillField(zvel, 0.1);
    // The face across which the velocity is not braked: v for a j-face, w for a k-face.
    clearEquation();
    runWallLaw(2);
    const bool vFree = std::fabs(source[2][2][2] - wap[2][2][2] * 0.4) < 1e-12;
    clearEquation();
    runWallLaw(3);
    const bool wFree = std::fabs(source[2][2][2] - wap[2][2][2] * 0.1) < 1e-12;
    const char used = vFree ? 'j' : wFree ? 'k' : 'i';
    EXPECT_EQ(used, c.expected);
    // The bed roughness and the smallest distance serve whichever face is used.
    const double d = std::min({c.iFlag ? c.dx / 2 : 1000.0, c.dy / 2, c.iFlag ? 1000.0 : 0.1});
    const double area = used == 'i' ? m_ar_x[1][2][2] : used == 'j' ? m_ar_y[2][1][2] : m_ar_z[2][2][1];
    clearEquation();
    runWallLaw(1);
    const double expectedE = frictionOf(0.004, 0.4, area, std::max(std::log(30 * d / 0.01), 1.0));
    EXPECT_NEAR(wap[2][2][2], expectedE, 1e-9 * expectedE);
  }
}

// The floor of the logarithm, and the von Karman constant damped by the
// suspended sediment of the bed cell.
TEST_F(WallLawTest, LogFloorAndDampedKappa) {
  const double d = 0.05, k = 0.004;
  struct Case {
    int variant;
    double ks, conc, L, kappa;
  } cases[] = {
      {0, 30 * d, 0.0, 0.01, 0.4},          // 30 d / ks = 1 < e^0.01
      {1, 15 * d, 0.0, 1.0, 0.4},           // 30 d / ks = 2 < e
      {0, 0.01, 0.1, std::log(150.0), 0.32},
      {1, 0.01, 0.1, std::log(150.0), 0.32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << variantName(c.variant) << " ks " << c.ks << " conc " << c.conc);
    resetModelState();
    bedCellGrid(d);
    FlagWallAll = c.variant;
    TurbulenceModel = 0;
    XksWall = 0.02;
    Xks[2][2] = c.ks;
    conc[0][2][2][2] = c.conc;
    fillField(kinen, k);
    fillField(xvel, 1.0);
    clearEquation();
    runWallLaw(1);
    const double expected = frictionOf(k, c.kappa, m_ar_z[2][2][1], c.L);
    EXPECT_NEAR(wap[2][2][2], expected, 1e-12 * expected);
    clearEquation();
    runWallLaw(6);
    const double eps = std::pow(0.09, 0.75) * std::pow(k, 1.5) / (c.kappa * d);
    EXPECT_NEAR(source[2][2][2] / wap[2][2][2], eps, 1e-12 * eps);
  }
}

// wallall with walls on three faces: epsilon is the mean of the three face values.
TEST_F(WallLawTest, ThreeWallCornerTakesTheMeanEpsilon) {
  const double k = 0.01, dx = 0.6, dy = 0.8, d = 0.1;
  boxGrid(3, 3, {0, 50, 100}, dx, dy, 4 * d);
  FlagWallAll = 0;
  TurbulenceModel = 0;
  XksWall = 0.02;
  Xks[2][2] = 0.01;
  WallI[2][2][2] = WallJ[2][2][2] = WallK[2][2][2] = 1;
  Wall[2][2][2] = 1;
  fillField(kinen, k);
  clearEquation();
  runWallLaw(6);
  const double c1k = std::pow(0.09, 0.75) * std::pow(k, 1.5) / 0.4;
  EXPECT_DOUBLE_EQ(wap[2][2][2], 3e30);
  EXPECT_NEAR(source[2][2][2] / wap[2][2][2], c1k * (2 / dx + 2 / dy + 1 / d) / 3, 1e-12);
}

TEST_F(WallLawTest, NegativeKGivesFiniteTerms) {
  for (int variant : {0, 1})
    for (int equation : {1, 2, 3, 5, 6}) {
      SCOPED_TRACE(testing::Message() << variantName(variant) << " equation " << equation);
      resetModelState();
      bedCellGrid(0.05);
      WallJ[2][2][2] = 1;
      FlagWallAll = variant;
      TurbulenceModel = 0;
      XksWall = 0.02;
      Xks[2][2] = 0.01;
      fillField(kinen, -1e-6);
      fillField(xvel, 1.0);
      clearEquation();
      runWallLaw(equation);
      EXPECT_TRUE(std::isfinite(wap[2][2][2]));
      EXPECT_TRUE(std::isfinite(source[2][2][2]));
      EXPECT_GE(wap[2][2][2], 0.0);
    }
}

TEST_F(WallLawTest, FatalErrors) {
  struct Case {
    int variant, model, equation;
    double ks, dz;  // bed roughness; the bed cell's half height as seen by the law
    int code;
    const char* message;
  } cases[] = {
      {0, 2, 1, 0.01, 0.05, 256 - 3, "Error, wall function called for turbulence model: 2\n"},
      {1, 3, 5, 0.01, 0.05, 256 - 3, "Error, wall function called for turbulence model: 3\n"},
      {0, 0, 4, 0.01, 0.05, 256 - 5, "Error in wall, Equation = 4\n"},
      {1, 1, 4, 0.01, 0.05, 256 - 5, "Error in wall, Equation = 4\n"},
      {1, 0, 5, 0.01, 0.0, 256 - 5, "Error, too small Mdist in wall\nMdist(2,2,2,5) = 0.000000e+00\n"},
      {0, 0, 1, 0.01, 0.0, 256 - 5, "Error, too small Mdist in wallall\n"},
      {0, 0, 1, 0.0, 0.05, 1, "Error, roughness 0.000000e+00 not positive in wallall for i=2 j=2 k=2\n"},
      {1, 0, 6, -0.01, 0.05, 1, "Error, roughness -1.000000e-02 not positive in wall for i=2 j=2 k=2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    resetModelState();
    bedCellGrid(0.05);
    writeFile("boogie", "");
    FlagWallAll = c.variant;
    TurbulenceModel = c.model;
    XksWall = 0.02;
    Xks[2][2] = c.ks;
    m_dist_z[2][2][2] = c.dz;
    fillField(kinen, 0.01);
    EXPECT_EXIT(runWallLaw(c.equation), testing::ExitedWithCode(c.code), "");
    const std::string log = logText();
    EXPECT_TRUE(contains(log, c.message)) << log;
    // The arrays are released before the exit on an unsupported model only.
    EXPECT_EQ(contains(log, "End of kyfree - arrays\n"), c.code == 256 - 3) << log;
  }
}

// A log that cannot be opened is reported, and the terms are computed all the same.
TEST_F(WallLawTest, TermsComputedWhenTheLogCannotBeOpened) {
  bedCellGrid(0.05);
  std::filesystem::remove(casePath("boogie"));
  std::filesystem::create_directory(casePath("boogie"));
  TurbulenceModel = 0;
  XksWall = 0.02;
  Xks[2][2] = 0.01;
  fillField(kinen, 0.01);
  fillField(epsilon, 0.001);
  fillField(gama, 1.0);
  fillField(xvel, 1.0);
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variantName(variant));
    FlagWallAll = variant;
    mc_message[0] = 0;
    clearEquation();
    runWallLaw(1);
    EXPECT_GT(wap[2][2][2], 0.0);
    EXPECT_STREQ(mc_message, "cannot open file 'boogie' ");
  }
  mc_message[0] = 0;
  clearEquation();
  Equation = 5;
  turbulence();
  EXPECT_GT(wap[3][3][3], 0.0);
  EXPECT_STREQ(mc_message, "cannot open file 'boogie' ");
}

}  // namespace
