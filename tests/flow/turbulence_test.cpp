// Production and dissipation of k and epsilon: the strain production of
// linear velocity fields on box and skewed grids, the hand values of a simple
// shear flow for both models, the sinks, the RNG coefficient, and the cells
// at a side-block joint.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "flow/MultiBlockInit.h"
#include "flow/channelcase.h"
#include "flow/flowphysics.h"
#include "flow/smetric.h"
#include "flow/turbulence.h"

namespace {

using TurbulenceTest = FlowPhysicsTest;

using Field = std::function<double(double x, double y, double z)>;

struct Velocity {
  Field u, v, w;
};

// Sets u, v, w of every inner cell to the field at the cell's centre.
void setVelocity(const Velocity& vel) {
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        const double x = 0.25 * (xval[i][j] + xval[i - 1][j] + xval[i][j - 1] + xval[i - 1][j - 1]);
        const double y = 0.25 * (yval[i][j] + yval[i - 1][j] + yval[i][j - 1] + yval[i - 1][j - 1]);
        const double z = 0.125 * (zval[i][j][k] + zval[i - 1][j][k] + zval[i][j - 1][k] + zval[i - 1][j - 1][k] +
                                  zval[i][j][k - 1] + zval[i - 1][j][k - 1] + zval[i][j - 1][k - 1] +
                                  zval[i - 1][j - 1][k - 1]);
        xvel[i][j][k] = vel.u(x, y, z);
        yvel[i][j][k] = vel.v(x, y, z);
        zvel[i][j][k] = vel.w(x, y, z);
      }
}

const std::vector<double> Stretched = {0, 10, 25, 45, 70, 100};

enum class Plan { Box, Skewed, Fan };

// A plan grid of rectangular cells (2 m by 1 m), of skewed and rotated
// parallelograms (plan area 1.68 m2), or of trapezoids: sections 2 m apart
// across a reach that widens by a tenth per metre, symmetric about y = 0
// (plan area 2 (1 + 0.1 (2 i - 3)) in section i); depth 3 m on stretched
// levels. Returns the plan area of a cell of section i.
std::function<double(int)> planGrid(Plan plan) {
  makeGrid(6, 5, int(Stretched.size()));
  for (int k = 1; k <= znumber; ++k) zdistrib[k] = Stretched[k - 1];
  fillNodes(1, xnumber, [&](int i, int j, double& x, double& y, double& bed, double& top) {
    switch (plan) {
      case Plan::Box: x = 2.0 * (i - 1), y = 1.0 * (j - 1); break;
      case Plan::Skewed: x = 1.5 * (i - 1) + 0.4 * (j - 1), y = 0.3 * (i - 1) + 1.2 * (j - 1); break;
      case Plan::Fan: x = 2.0 * (i - 1), y = (j - 3) * (1.0 + 0.1 * x); break;
    }
    bed = 0;
    top = 3.0;
  });
  metric();
  switch (plan) {
    case Plan::Box: return [](int) { return 2.0; };
    case Plan::Skewed: return [](int) { return 1.68; };
    default: return [](int i) { return 2.0 * (1.0 + 0.1 * (2 * i - 3)); };
  }
}

// Production of the standard model's k equation of the velocities set, with
// a uniform effective viscosity, into `source`.
void kProduction(double viscosity) {
  fillField(gama, viscosity);
  fillField(kinen, 0.01);
  fillField(epsilon, 0.001);
  TurbulenceModel = 0;
  Equation = 5;
  turbulence();
}

double cellHeight(int k) { return 3.0 * (Stretched[k - 1] - Stretched[k - 2]) / 100.0; }

TEST_F(TurbulenceTest, ProductionOfLinearVelocityFields) {
  const double G = 0.8, omega = 0.3, a = 0.25;
  struct Case {
    const char* name;
    Velocity vel;
    double strain;  // 2 (ux^2 + vy^2 + wz^2) + (uy + vx)^2 + (uz + wx)^2 + (vz + wy)^2
  } cases[] = {
      {"uniform", {[](double, double, double) { return 1.0; }, [](double, double, double) { return 0.5; },
                   [](double, double, double) { return 0.1; }},
       0.0},
      {"solid-body rotation",
       {[&](double, double y, double) { return -omega * y; }, [&](double x, double, double) { return omega * x; },
        [](double, double, double) { return 0.0; }},
       0.0},
      {"shear u = G z",
       {[&](double, double, double z) { return G * z; }, [](double, double, double) { return 0.0; },
        [](double, double, double) { return 0.0; }},
       G * G},
      {"strain u = a x, v = -a y",
       {[&](double x, double, double) { return a * x; }, [&](double, double y, double) { return -a * y; },
        [](double, double, double) { return 0.0; }},
       4 * a * a},
  };
  TurbulenceModel = 0;
  Equation = 5;
  const char* const planNames[] = {"box plan", "skewed plan", "trapezoidal plan"};
  for (Plan p : {Plan::Box, Plan::Skewed, Plan::Fan})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << planNames[int(p)]);
      resetModelState();
      const auto plan = planGrid(p);
      fillField(gama, 2.5);
      fillField(kinen, 0.01);
      fillField(epsilon, 0.001);
      setVelocity(c.vel);
      turbulence();
      // Cells whose neighbours are all inner cells.
      for (int i = 3; i < xnumber; ++i)
        for (int j = 3; j < ynumber; ++j)
          for (int k = 3; k < znumber; ++k) {
            const double volume = plan(i) * cellHeight(k);
            EXPECT_NEAR(source[i][j][k], 2.5 * volume * c.strain, 1e-12 * volume) << i << "," << j << "," << k;
          }
    }
}

// Simple shear du/dz = G with the effective viscosity that GammaCalc gives each
// model for the k equation: the production per unit mass is (nu + nu_t) G^2,
// with nu_t = Cmu k^2 / epsilon.
TEST_F(TurbulenceTest, ShearProductionIsEddyViscosityTimesSquaredShear) {
  const double G = 0.5, k = 0.01, eps = 0.001;
  struct Model {
    int model;
    double cmu, gama, tolerance;
  } models[] = {
      {0, 0.09, 0.001 + 90.0 * k * k / eps, 1e-12},
      {1, 0.085, (0.001 + 85.0 * k * k / eps) * 1.39, 1e-3},  // 0.719 * 1.39 = 0.9994
  };
  for (const Model& m : models) {
    SCOPED_TRACE(m.model);
    resetModelState();
    boxGrid(5, 4, {0, 20, 40, 60, 80, 100}, 1.0, 1.0, 1.0);
    TurbulenceModel = m.model;
    Equation = 5;
    fillField(gama, m.gama);
    fillField(kinen, k);
    fillField(epsilon, eps);
    setVelocity({[&](double, double, double z) { return G * z; }, [](double, double, double) { return 0.0; },
                 [](double, double, double) { return 0.0; }});
    turbulence();
    const double volume = 1.0 * 1.0 * 0.2;
    const double expected = (0.001 / 1000.0 + m.cmu * k * k / eps) * G * G;
    for (int kk = 3; kk < znumber; ++kk) EXPECT_NEAR(source[3][3][kk] / (1000.0 * volume), expected, m.tolerance * expected);
  }
}

// A uniform flow u = 1 m/s along banks and a bed whose boundary layers hold
// u = 0. A face with a wall flag keeps that zero as the wall's velocity: the
// cells beside it take the shear of the half-cell difference, 0.5 u across
// the cell, before the wall laws replace them. A face without one (W 4 ... 0)
// is frictionless and gives no production; one that water crosses (an inflow
// through the bank) keeps its boundary value.
TEST_F(TurbulenceTest, AFaceWithoutAWallGivesNoShearToTheUniformFlowBesideIt) {
  struct Case {
    const char* name;
    int wall;          // the banks' and bed's flags: 1 set, 0 removed
    double bankFlux;   // kg/s through the right bank's faces
  } cases[] = {{"walls", 1, 0.0}, {"frictionless", 0, 0.0}, {"inflow through the bank", 0, 5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetModelState();
    planGrid(Plan::Box);
    const int nx = xnumber, ny = ynumber, nz = znumber;
    fillField(xvel, 1.0);
    for (int i = 0; i <= nx + 1; ++i)
      for (int k = 0; k <= nz + 1; ++k) xvel[i][1][k] = xvel[i][ny + 1][k] = 0.0;
    for (int i = 0; i <= nx + 1; ++i)
      for (int j = 0; j <= ny + 1; ++j) xvel[i][j][1] = 0.0;
    fillField(flow2, 0.0);
    fillField(flow3, 0.0);
    for (int i = 2; i <= nx; ++i)
      for (int k = 2; k <= nz; ++k) {
        WallJ[i][2][k] = c.wall;
        WallJ[i][ny][k] = -c.wall;
        flow2[i][1][k] = c.bankFlux;
      }
    for (int i = 2; i <= nx; ++i)
      for (int j = 2; j <= ny; ++j) WallK[i][j][2] = c.wall;
    kProduction(2.5);
    for (int i = 2; i <= nx; ++i)
      for (int j = 2; j <= ny; ++j)
        for (int k = 2; k <= nz; ++k) {
          const bool bank = j == 2 && (c.wall == 1 || c.bankFlux != 0.0), left = j == ny && c.wall == 1;
          const bool bed = k == 2 && c.wall == 1;
          // V gama (du/dn)^2 with du/dn = 0.5 u / (cell width): 2.5 (0.5 A)^2 / V.
          const double volume = 2.0 * cellHeight(k), across = 2.0 * cellHeight(k), below = 2.0;
          double expected = 0;
          if (bank || left) expected += 2.5 * std::pow(0.5 * across, 2) / volume;
          if (bed) expected += 2.5 * std::pow(0.5 * below, 2) / volume;
          EXPECT_NEAR(source[i][j][k], expected, 1e-12 * (1 + expected)) << i << "," << j << "," << k;
        }
  }
}

TEST_F(TurbulenceTest, SinksOfKAndEpsilon) {
  const double G = 0.5, k = 0.02, eps = 0.004;
  boxGrid(5, 4, {0, 20, 40, 60, 80, 100}, 2.0, 1.0, 1.0);
  fillField(kinen, k);
  fillField(epsilon, eps);
  setVelocity({[&](double, double, double z) { return G * z; }, [](double, double, double) { return 0.0; },
               [](double, double, double) { return 0.0; }});
  const double volume = 2.0 * 1.0 * 0.2;
  const double nut = 0.09 * k * k / eps;
  TurbulenceModel = 0;

  Equation = 5;
  fillField(gama, 0.001 + 90.0 * k * k / eps);
  turbulence();
  EXPECT_NEAR(wap[3][3][3] * k, 1000.0 * volume * eps, 1e-12);

  // epsilon: C2 rho eps^2 / k V as the sink and C1 eps / k times the
  // production as the source; gama carries 1 / 1.3 for this equation.
  Equation = 6;
  fillField(gama, (0.001 + 90.0 * k * k / eps) * 0.7692);
  turbulence();
  EXPECT_NEAR(wap[3][3][3] * eps, 1920.0 * volume * eps * eps / k, 1e-12);
  const double production = 1000.0 * (1e-6 + nut) * G * G * volume;
  EXPECT_NEAR(source[3][3][3], 1.44 * eps / k * production, 1e-4 * source[3][3][3]);
}

TEST_F(TurbulenceTest, RngCoefficientOfTheEpsilonSink) {
  EXPECT_DOUBLE_EQ(rngC2Star(0.0), 1.68);
  EXPECT_NEAR(rngC2Star(4.38), 1.68, 1e-15);
  EXPECT_NEAR(rngC2Star(2.0), 2.017133, 1e-6);
  EXPECT_LT(rngC2Star(10.0), 0.0);
  EXPECT_TRUE(std::isfinite(rngC2Star(1e30)));
}

// eta = S k / epsilon with S the shear rate: the same flow gives the same C2*
// whatever the cell size.
TEST_F(TurbulenceTest, RngEtaIsShearRateTimesTurbulentTimeScale) {
  const double G = 0.2, k = 0.01, eps = 0.001;  // eta = 2
  struct Grid {
    double dx, dy, depth;
    std::vector<double> levels;
  } grids[] = {
      {2.0, 1.0, 1.0, {0, 20, 40, 60, 80, 100}},
      {0.5, 0.25, 0.5, {0, 5, 10, 15, 20, 25, 30, 35, 40, 50, 60, 70, 80, 90, 100}},
  };
  for (const Grid& g : grids) {
    SCOPED_TRACE(g.dx);
    resetModelState();
    boxGrid(6, 5, g.levels, g.dx, g.dy, g.depth);
    TurbulenceModel = 1;
    Equation = 6;
    fillField(gama, (0.001 + 85.0 * k * k / eps) * 1.39);
    fillField(kinen, k);
    fillField(epsilon, eps);
    setVelocity({[&](double, double, double z) { return G * z; }, [](double, double, double) { return 0.0; },
                 [](double, double, double) { return 0.0; }});
    turbulence();
    for (int kk = 3; kk < znumber; ++kk) {
      const double volume = 2.0 * m_armap[3][3] * m_dist_z[3][3][kk];
      const double c2 = wap[3][3][kk] * k / (1000.0 * volume * eps);
      EXPECT_NEAR(c2, 2.017133, 1e-6) << kk;
      // The production enters with C1 = 1.42 and the RNG factor 0.719.
      const double production = (0.001 + 85.0 * k * k / eps) * 1.39 * volume * G * G;
      EXPECT_NEAR(source[3][3][kk], 1.42 * 0.719 * production * eps / k, 1e-9 * source[3][3][kk]);
    }
  }
}

// The epsilon equation of a cell in strong shear, solved by itself as the
// outer iteration solves it (the terms of the current epsilon, relaxed with
// 0.7), closes on the epsilon at which the RNG sink balances its production,
// 1.42 * 0.719 P = C2*(eta) rho V eps with eta = G k / eps: from below, where
// eta is 10 and C2* negative, and from above. The balance lies at eta = 5,
// where C2* falls steeply with eta.
TEST_F(TurbulenceTest, RngEpsilonSettlesWhereItsSinkBalancesProduction) {
  const double G = 1.0, k = 0.01, etaBalance = 5.0, relax = 0.7;
  const double epsBalance = G * k / etaBalance;
  const double gamma = 1000.0 * rngC2Star(etaBalance) * epsBalance / (1.42 * 0.719 * G * G);
  boxGrid(5, 4, {0, 20, 40, 60, 80, 100}, 1.0, 1.0, 1.0);
  TurbulenceModel = 1;
  Equation = 6;
  fillField(gama, gamma);
  fillField(kinen, k);
  setVelocity({[&](double, double, double z) { return G * z; }, [](double, double, double) { return 0.0; },
               [](double, double, double) { return 0.0; }});
  for (const double start : {0.5 * epsBalance, 2.0 * epsBalance}) {
    SCOPED_TRACE(start);
    double eps = start;
    for (int n = 0; n < 60; ++n) {
      fillField(epsilon, eps);
      turbulence();
      ASSERT_GT(wap[3][3][3], 0.0) << n;
      eps = relax * source[3][3][3] / wap[3][3][3] + (1.0 - relax) * eps;
    }
    EXPECT_NEAR(eps, epsBalance, 1e-9 * epsBalance);
  }
}

TEST_F(TurbulenceTest, NegativeKGivesFiniteTerms) {
  for (int model : {0, 1})
    for (int equation : {5, 6}) {
      SCOPED_TRACE(testing::Message() << "model " << model << " equation " << equation);
      resetModelState();
      boxGrid(4, 4, {0, 25, 50, 75, 100}, 1.0, 1.0, 1.0);
      TurbulenceModel = model;
      Equation = equation;
      fillField(gama, 1.0);
      fillField(kinen, -1e-6);
      kinen[3][3][3] = -1e-20;
      fillField(epsilon, 1e-3);
      setVelocity({[](double, double, double z) { return z; }, [](double, double, double) { return 0.0; },
                   [](double, double, double) { return 0.0; }});
      turbulence();
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
          for (int k = 2; k <= znumber; ++k) {
            EXPECT_TRUE(std::isfinite(wap[i][j][k])) << i << "," << j << "," << k;
            EXPECT_TRUE(std::isfinite(source[i][j][k])) << i << "," << j << "," << k;
            // A negative k is taken as none: the sink stays a sink.
            EXPECT_GE(wap[i][j][k], 0.0);
          }
    }
}

// A side block joined to either bank: the bank cell and the joined side cell
// see each other across the joint, so a velocity field linear across the
// joint gives them the production of any other cell of that field. The last
// section before the side block takes the production of the section before it.
TEST_F(TurbulenceTest, JointCellsSeeEachOtherAcrossTheJoint) {
  const double a = 0.6, c = -0.4;  // u = a y, v = c y
  for (int s : {3, -3}) {
    SCOPED_TRACE(s);
    resetModelState();
    const TJunction t{8, s};
    makeGrid(10, 6, 4);  // main sections 1..8, side sections 9..10; 3 cells of 0.5 m
    fillTJunction(t);
    metric();
    MultiBlockInit();
    smetric();
    const int i0 = t.nm + 1, ny = ynumber;
    const double bank = s > 0 ? 0.0 : (ny - 1) * t.dy, out = s > 0 ? -1.0 : 1.0;
    auto offset = [&](int i) { return t.delta + (i - i0) * t.spacing; };
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ny + 1; ++j) {
        // The y of the cell centres; side cells lie off the bank.
        const double y = i <= t.nm   ? (j - 1.5) * t.dy
                         : i == i0   ? bank + out * 0.5 * t.delta
                                     : bank + out * 0.5 * (offset(i - 1) + offset(i));
        for (int k = 0; k <= znumber + 1; ++k) {
          xvel[i][j][k] = a * y;
          yvel[i][j][k] = c * y;
          zvel[i][j][k] = 0.0;
        }
      }
    kProduction(1.5);
    const double h = 0.5, strain = a * a + 2 * c * c;
    const int bankLine = s > 0 ? 2 : ny;
    int** table = s > 0 ? Pj1MultiBlock : Pj2MultiBlock;
    int joined = 0;
    for (int m = 2; m <= t.nm - 1; ++m) {
      if (table[m][0] == 0) continue;
      ++joined;
      const int sj = table[m][1];
      for (int k = 2; k <= znumber; ++k) {
        EXPECT_NEAR(source[m][bankLine][k], 1.5 * t.dx * t.dy * h * strain, 1e-12) << "bank " << m << "," << k;
        EXPECT_NEAR(source[i0][sj][k], 1.5 * t.dx * t.delta * h * strain, 1e-12) << "side " << sj << "," << k;
      }
    }
    EXPECT_EQ(joined, ny - 1);
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= znumber; ++k) EXPECT_EQ(source[t.nm][j][k], source[t.nm - 1][j][k]) << j << "," << k;
  }
}

// The settling basin's grid is its own mirror image about its middle line.
// A flow field and its mirror image (j to ynumber + 2 - j, v to -v) give
// mirrored productions, cell for cell: the discretisation takes no side.
TEST_F(ChannelTest, MirroredBasinFlowHasTheMirroredProduction) {
  writeExample("basin");
  initialiseWrittenCase();
  const int ny = ynumber;
  ASSERT_EQ(yval[8][1], -yval[8][ny]);
  // An uneven flow in every cell, boundary layers included.
  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j <= ny + 2; ++j)
      for (int k = 0; k <= znumber + 2; ++k) {
        xvel[i][j][k] = 0.4 + 0.2 * std::sin(0.7 * i + 1.3 * j + 0.4 * k);
        yvel[i][j][k] = 0.1 * std::cos(0.5 * i - 0.9 * j + 0.3 * k);
        zvel[i][j][k] = 0.01 * std::sin(1.1 * i + 0.2 * j - 0.8 * k);
      }
  kProduction(2.5);
  std::vector<double> before;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= znumber; ++k) before.push_back(source[i][j][k]);

  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j < ny + 2 - j; ++j)
      for (int k = 0; k <= znumber + 2; ++k) {
        const int m = ny + 2 - j;
        std::swap(xvel[i][j][k], xvel[i][m][k]);
        std::swap(zvel[i][j][k], zvel[i][m][k]);
        const double v = yvel[i][j][k];
        yvel[i][j][k] = -yvel[i][m][k];
        yvel[i][m][k] = -v;
      }
  if (ny % 2 == 0)  // a middle row of cells is its own mirror image
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int k = 0; k <= znumber + 2; ++k) yvel[i][(ny + 2) / 2][k] *= -1.0;
  kProduction(2.5);
  std::size_t n = 0;
  double largest = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ny; ++j)
      for (int k = 2; k <= znumber; ++k, ++n) {
        // To round-off: the cell geometry of a mirrored cell is summed
        // from its nodes in another order.
        EXPECT_NEAR(source[i][ny + 2 - j][k], before[n], 1e-12 * before[n]) << i << "," << j << "," << k;
        largest = std::max(largest, before[n]);
      }
  EXPECT_GT(largest, 0.0);
}

TEST_F(TurbulenceTest, OtherEquationNumberIsAnInternalError) {
  boxGrid(4, 4, {0, 50, 100}, 1.0, 1.0, 1.0);
  Equation = 4;
  EXPECT_EXIT(turbulence(), testing::ExitedWithCode(256 - 5), "");
  EXPECT_TRUE(contains(logText(), "Error in turbulence calc., Equation = 4\n"));
}

}  // namespace
