// SIMPLE and SIMPLEC corrections: mass conservation after a solved pressure
// correction, the velocity correction's projection, the pressure reference,
// blocked-out boxes and the flow-direction fix of option E.
#include "flow/SimpleCorrections.h"

#include <fstream>
#include <sstream>

#include "flow/flowfixture.h"
#include "flow/pressure_correction.h"
#include "flow/pressure_source.h"
#include "flow/waterflow.h"
#include "model/kread.h"

namespace {

class SimpleCorrectionsTest : public FluxTest {
 protected:
  // The case's own inflow and outflow do not balance exactly on a curved
  // grid: the outlet velocities of a single block, or the joint outflow of a
  // side-block case (spread by face area over the sections j1..j2 of the
  // joint line), are set to take what enters.
  static void balanceOutflow(int j1, int j2) {
    waterflow();
    double in = 0, out = 0;
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        in += flow1[1][j][k];
        out += flow1[xnumber][j][k];
      }
    if (MBNo == 0) {
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) xvel[xnumber + 1][j][k] *= in / out, yvel[xnumber + 1][j][k] *= in / out;
    } else {
      const int s = MBSkjot[1];
      double area = 0;
      for (int j = j1; j <= j2; ++j)
        for (int k = 2; k <= znumber; ++k) area += m_ar_x[s][j][k];
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k)
          MBFlow[1][0][j][k] = j >= j1 && j <= j2 && k >= 2 && k <= znumber ? (in - out) * m_ar_x[s][j][k] / area : 0;
    }
    waterflow();
  }

  // One pressure-correction step: fluxes, equation, direct solve, corrections.
  static void correctionStep() {
    waterflow();
    pressure_correction();
    solvePressureCorrection();
    SimpleCorrections();
  }

  // Every inner cell's mass balance from the corrected fluxes, against the
  // largest flux through its faces (or a thousandth of the largest in the grid).
  static void expectBalanced(double& largestDefectBefore) {
    double global = 0;
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 1; j <= ynumber; ++j)
        for (int k = 1; k <= znumber; ++k)
          global = std::max({global, std::fabs(flow1[i][j][k]), std::fabs(flow2[i][j][k]), std::fabs(flow3[i][j][k])});
    ASSERT_GT(global, 0);
    EXPECT_GT(largestDefectBefore, 1e-3 * global);  // the correction had work to do
    int failures = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          double scale;
          const double defect = netOutflow(i, j, k, &scale);
          if (std::fabs(defect) > 1e-10 * std::max(scale, 1e-3 * global) && ++failures <= 5)
            ADD_FAILURE() << "cell " << i << "," << j << "," << k << " defect " << defect << " scale " << scale;
        }
    EXPECT_EQ(failures, 0);
  }

  static double largestDefect() {
    double largest = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) largest = std::max(largest, std::fabs(source[i][j][k]));
    return largest;
  }
};

// A curved single-block channel with a sloping bed, i roughly along +x.
void curvedChannel(int i, int j, double& x, double& y, double& bed, double& top) {
  x = 1.0 * (i - 1) + 0.12 * (j - 1) * std::sin(0.4 * i);
  y = 0.8 * (j - 1) + 0.15 * std::sin(0.5 * i);
  bed = 0.02 * i + 0.03 * std::sin(1.0 * j);
  top = 2.2;
}

struct BalanceCase {
  const char* name;
  enum Kind { Plain, Baffle, Box, RightBank, LeftBank, PartialJoint } kind;
  int boxType = 0, k1 = 0, k2 = 0;
};

// After waterflow -> pressure_correction -> a direct solve -> SimpleCorrections
// the mass balance of every cell closes to round-off, SIMPLE and SIMPLEC.
// The walls and boxes set their flags on the cells around them as the set-up
// does; the side-block cases include a joint record that covers only part of
// the joint line, whose other faces must carry nothing across.
TEST_F(SimpleCorrectionsTest, MassBalanceClosesAfterTheCorrection) {
  const BalanceCase cases[] = {
      {"single block", BalanceCase::Plain},
      {"baffle, walls on both sides", BalanceCase::Baffle},
      {"full-depth pier, type 1", BalanceCase::Box, 1, 2, 7},
      {"box on the bed, type 2", BalanceCase::Box, 2, 2, 4},
      {"floating box, type 3", BalanceCase::Box, 3, 4, 5},
      {"side block on the right bank", BalanceCase::RightBank},
      {"side block on the left bank", BalanceCase::LeftBank},
      {"joint record over part of the section", BalanceCase::PartialJoint},
  };
  for (const BalanceCase& c : cases)
    for (char scheme : {'Y', 'C'}) {
      SCOPED_TRACE(std::string(c.name) + ", simple " + scheme);
      const bool sideBlock = c.kind >= BalanceCase::RightBank;
      if (sideBlock) {
        makeFlowGrid(12, 6, 5, 1);  // main sections 1..8, side sections 9..12
        fillTJunction({8, c.kind == BalanceCase::LeftBank ? -3 : 3});
      } else {
        makeFlowGrid(10, 8, 7);
        fillNodes(1, xnumber, curvedChannel);
      }
      prepareGeometry();
      if (c.kind == BalanceCase::Box) {
        OutBlockNo = 1;
        OutBlock[1] = {c.boxType, 4, 5, 4, 5, c.k1, c.k2};
      }
      setWallFlags();
      if (c.kind == BalanceCase::Baffle)
        for (int j = 2; j <= 5; ++j)
          for (int k = 2; k <= znumber; ++k) WallI[5][j][k] = -1, WallI[6][j][k] = 1;
      simple = scheme;
      RelaxRhieChow = 1.0;
      fillFlow(1.0, 0.1);
      // The side block's far end lets water in.
      if (sideBlock)
        for (int j = 2; j <= ynumber; ++j)
          for (int k = 2; k <= znumber; ++k)
            xvel[xnumber + 1][j][k] = 0, yvel[xnumber + 1][j][k] = 0.5 * MBStart[1] / 3;
      // The main channel leaves through the joint line (G 7 joint record).
      const int jointEnd = c.kind == BalanceCase::PartialJoint ? 4 : ynumber;
      if (sideBlock) {
        IONo = 1;
        IO[1] = {1, 11, 2, jointEnd, 2, znumber, 0, 0, 0.0, 0.0, 0.0, 0.0};
      }
      balanceOutflow(2, jointEnd);
      pressure_correction();
      double before = largestDefect();
      solvePressureCorrection();
      SimpleCorrections();
      expectBalanced(before);
      // The faces of the joint line outside the joint record stay closed.
      if (c.kind == BalanceCase::PartialJoint) {
        for (int j = 5; j <= ynumber; ++j)
          for (int k = 2; k <= znumber; ++k) EXPECT_EQ(flow1[MBSkjot[1]][j][k], 0);
      }
      // The equation's own mass defect agrees.
      pressure_correction();
      EXPECT_LT(largestDefect(), 1e-9 * before);
    }
}

// The example T-junction as read: the side channel's joint is the main
// channel's outflow (G 7 joint record).
TEST_F(SimpleCorrectionsTest, MassBalanceClosesOnTheExampleTJunction) {
  for (const char* file : {"control", "koordina"}) {
    std::ifstream in(examplePath(std::string("tjunction/") + file), std::ios::binary);
    ASSERT_TRUE(in);
    std::stringstream text;
    text << in.rdbuf();
    writeFile(file, text.str());
  }
  ASSERT_TRUE(scanG1());
  kread();
  ASSERT_EQ(MBNo, 1);
  // SIMPLEC chosen after the case was read: the arrays are completed, as the
  // solver does on a settings change.
  simple = 'C';
  ASSERT_EQ(kyalloc(), 0);
  ASSERT_NE(invAPC, nullptr);
  prepareGeometry();
  setWallFlags();
  relaxVelocity = 0.7;
  RelaxRhieChow = 1.0;
  fillFlow(0.4, 0.0);
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) xvel[xnumber + 1][j][k] = 0, yvel[xnumber + 1][j][k] = 0.3;
  balanceOutflow(2, ynumber);
  pressure_correction();
  double before = largestDefect();
  solvePressureCorrection();
  SimpleCorrections();
  expectBalanced(before);
}

// A correction that is the same everywhere changes no flux, velocity or
// pressure.
TEST_F(SimpleCorrectionsTest, UniformCorrectionChangesNothing) {
  for (int s : {0, 3}) {
    SCOPED_TRACE(s);
    makeFlowGrid(12, 6, 5, s ? 1 : 0);
    if (s)
      fillTJunction({8, s});
    else
      fillNodes(1, xnumber, curvedChannel);
    prepareGeometry();
    setWallFlags();
    fillFlow(1.0, 0.1);
    waterflow();
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) f[i][j][k] = 37.5;
    auto snapshot = [] {
      std::vector<double> v;
      for (int i = 1; i <= xnumber + 1; ++i)
        for (int j = 1; j <= ynumber + 1; ++j)
          for (int k = 1; k <= znumber + 1; ++k)
            for (double*** a : {flow1, flow2, flow3, xvel, yvel, zvel, Pres}) v.push_back(a[i][j][k]);
      return v;
    };
    const std::vector<double> before = snapshot();
    SimpleCorrections();
    EXPECT_TRUE(snapshot() == before);
  }
}

// A linear p' on a uniform grid: each cell's velocity correction, projected
// on the normal of each of its faces, is that face's flux correction over
// 1000 A, on a grid along x and on one turned by 30 degrees.
TEST_F(SimpleCorrectionsTest, VelocityCorrectionMatchesTheFaceCorrection) {
  for (double turn : {0.0, 30.0}) {
    SCOPED_TRACE(turn);
    makeFlowGrid(8, 7, 5);
    fillBox(1.1, 0.7, 2.0);
    rotatePlan(turn);
    prepareGeometry();
    setWallFlags();
    fillFlow(1.0, 0.0);
    simple = 'Y';
    for (int i = 0; i <= xnumber + 1; ++i)
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) invAP[i][j][k] = 1.5e-3;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          double x, y, z;
          cellCentre(i, j, k, x, y, z);
          f[i][j][k] = 40.0 * x - 25.0 * y;
        }
    waterflow();
    std::vector<double> u, v, w, q1, q2;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        u.push_back(xvel[i][j][3]);
        v.push_back(yvel[i][j][3]);
        w.push_back(zvel[i][j][3]);
        q1.push_back(flow1[i][j][3]);
        q2.push_back(flow2[i][j][3]);
      }
    SimpleCorrections();
    int n = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j, ++n) {
        const double du = xvel[i][j][3] - u[n], dv = yvel[i][j][3] - v[n];
        EXPECT_EQ(zvel[i][j][3], w[n]);  // level grid, p' the same at every level
        if (i < xnumber) {
          const double* normal = m_vec_x[i][j];
          EXPECT_NEAR(du * normal[0] + dv * normal[1], (flow1[i][j][3] - q1[n]) / (1000.0 * m_ar_x[i][j][3]), 1e-12)
              << i << "," << j;
        }
        if (j < ynumber) {
          const double* normal = m_vec_y[i][j];
          EXPECT_NEAR(du * normal[0] + dv * normal[1], (flow2[i][j][3] - q2[n]) / (1000.0 * m_ar_y[i][j][3]), 1e-12)
              << i << "," << j;
        }
      }
  }
}

// The pressure moves by relaxPressure (p' - p'(2, 2, 2)): cell (2, 2, 2) is
// the reference and keeps its value.
TEST_F(SimpleCorrectionsTest, PressureMovesRelativeToTheReferenceCell) {
  for (double alpha : {0.2, 1.0}) {
    SCOPED_TRACE(alpha);
    makeFlowGrid(6, 5, 5);
    fillBox(1.0, 1.0, 2.0);
    prepareGeometry();
    setWallFlags();
    fillFlow(1.0, 0.0);
    relaxPressure = alpha;
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) f[i][j][k] = 10.0 * wobble(i, j, k, 8);
    std::vector<double> before;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) before.push_back(Pres[i][j][k]);
    SimpleCorrections();
    int n = 0;
    EXPECT_EQ(Pres[2][2][2], before[0]);
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k, ++n)
          EXPECT_NEAR(Pres[i][j][k], before[n] + alpha * (f[i][j][k] - f[2][2][2]), 1e-12);
  }
}

// Every cell of a blocked-out box ends with no velocity and no flux on its
// six faces, also where the box reaches the inflow, a bank, the bed and the top.
TEST_F(SimpleCorrectionsTest, BlockedBoxesEndWithoutFlowOrFlux) {
  makeFlowGrid(9, 7, 6);
  fillNodes(1, xnumber, curvedChannel);
  prepareGeometry();
  OutBlockNo = 2;
  OutBlock[1] = {0, 2, 3, 2, 3, 2, 6};
  OutBlock[2] = {3, 5, 6, 4, 5, 4, 4};
  setWallFlags();
  fillFlow(1.0, 0.2);
  waterflow();
  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j <= ynumber + 2; ++j)
      for (int k = 0; k <= znumber + 2; ++k) f[i][j][k] = 50.0 * wobble(i, j, k, 9);
  SimpleCorrections();
  expectBoxesWithoutFlow(true);
}

// Whatever a blocked-out cell holds, pressure or pressure correction, no open
// cell takes it in: the face fluxes (their Rhie-Chow term), the pressure
// force of the momentum equations and the corrections of the fluxes,
// velocities and pressure are those of a box that holds something else, for
// boxes of every type, whose walls only decide the friction: a sill on the
// bed, a pier of the full depth and a box in the water.
TEST_F(SimpleCorrectionsTest, ABlockedCellTakesPartInNoDifferenceOfTheCellsBesideIt) {
  for (int type = 0; type <= 3; ++type)
    for (const OutBlockRecord& box : {OutBlockRecord{type, 4, 5, 2, 7, 2, 2}, OutBlockRecord{type, 5, 5, 3, 4, 2, 6},
                                      OutBlockRecord{type, 4, 5, 4, 5, 3, 4}}) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", i " << box.i1 << "-" << box.i2 << ", j " << box.j1
                                      << "-" << box.j2 << ", k " << box.k1 << "-" << box.k2);
      makeFlowGrid(9, 7, 6);
      fillNodes(1, xnumber, curvedChannel);
      prepareGeometry();
      OutBlockNo = 1;
      OutBlock[1] = box;
      setWallFlags();
      auto open = [](int i, int j, int k) { return OBlok[i][j][k] != 0; };
      auto run = [&](double held) {
        fillFlow(1.0, 0.2);
        for (int i = 0; i <= xnumber + 2; ++i)
          for (int j = 0; j <= ynumber + 2; ++j)
            for (int k = 0; k <= znumber + 2; ++k) {
              const bool inside = i <= xnumber + 1 && j <= ynumber + 1 && k <= znumber + 1 && !open(i, j, k);
              f[i][j][k] = inside ? held : 50.0 * wobble(i, j, k, 9);
              if (inside) Pres[i][j][k] = held;
            }
        std::vector<double> seen;
        auto openCells = [&](std::initializer_list<double***> arrays) {
          for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
              for (int k = 2; k <= znumber; ++k)
                if (open(i, j, k))
                  for (double*** a : arrays) seen.push_back(a[i][j][k]);
        };
        waterflow();
        openCells({flow1, flow2, flow3});
        for (Equation = 1; Equation <= 3; ++Equation) {
          for (int i = 2; i <= xnumber; ++i)
            for (int j = 2; j <= ynumber; ++j)
              for (int k = 2; k <= znumber; ++k) source[i][j][k] = 0;
          pressure_source();
          openCells({source});
        }
        Equation = 4;
        SimpleCorrections();
        openCells({flow1, flow2, flow3, xvel, yvel, zvel, Pres});
        return seen;
      };
      const std::vector<double> quiet = run(0.0);
      EXPECT_TRUE(run(1e6) == quiet);
      expectBoxesWithoutFlow(true);
    }
}

// SIMPLE ignores invAPC; SIMPLEC uses it only where the array exists.
TEST_F(SimpleCorrectionsTest, SimplecUsesItsCoefficientOnlyWhenItExists) {
  auto run = [](char scheme, bool withArray, double apcScale) {
    resetModelState();
    RelaxRhieChow = 1.0;
    simple = withArray ? 'C' : 'Y';
    makeGrid(7, 6, 5);
    fillBox(1.0, 0.8, 2.0);
    prepareGeometry();
    setWallFlags();
    fillFlow(1.0, 0.1);
    if (invAPC)
      for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j)
          for (int k = 0; k <= znumber + 1; ++k) invAPC[i][j][k] = apcScale * invAP[i][j][k];
    simple = scheme;
    waterflow();
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) f[i][j][k] = 30.0 * wobble(i, j, k, 10);
    SimpleCorrections();
    std::vector<double> v;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) v.insert(v.end(), {flow1[i][j][k], flow2[i][j][k], xvel[i][j][k]});
    return v;
  };
  const std::vector<double> simpleRun = run('Y', true, 2.0);
  EXPECT_TRUE(run('Y', true, 3.0) == simpleRun);
  EXPECT_TRUE(run('C', false, 0) == simpleRun);
  EXPECT_FALSE(run('C', true, 2.0) == simpleRun);
  EXPECT_TRUE(run('C', true, 1.0) == simpleRun);
}

// Option E reverses the upstream i-face of a cell whose fluxes all leave it,
// in single-block grids only, with one warning per face.
TEST_F(SimpleCorrectionsTest, OptionEReversesTheUpstreamFaceOfACellThatOnlyLoses) {
  struct Row {
    const char* name;
    double upstream;  // flow1[i-1] of the cell (4, 3, 3); flow1[i] is 2
    int blocks;
    bool reversed;
  };
  const Row rows[] = {
      {"all faces leave", -1.0, 0, true},
      {"upstream face closed", 0.0, 0, false},
      {"side block case", -1.0, 1, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    makeFlowGrid(12, 5, 5, r.blocks);
    if (r.blocks)
      fillTJunction({8, 3});
    else
      fillBox(1.0, 1.0, 2.0);
    prepareGeometry();
    FlagFlowDirCor = 1;
    writeFile("boogie", "");
    // No correction: only the fix can change a flux.
    for (double*** a : {flow1, flow2, flow3})
      for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j)
          for (int k = 0; k <= znumber + 1; ++k) a[i][j][k] = 0;
    flow1[3][3][3] = r.upstream;
    flow1[4][3][3] = 2.0;
    flow2[5][3][3] = -1.0;  // the downstream cell gains through its j-face
    SimpleCorrections();
    EXPECT_EQ(flow1[4][3][3], r.reversed ? -2.0 : 2.0);
    EXPECT_EQ(flow1[3][3][3], r.upstream);
    EXPECT_EQ(readFile("boogie"), r.reversed ? "Warning, corrected direction of flow1(4,3,3) = -2.000000\r\n" : "");
  }
}

}  // namespace
