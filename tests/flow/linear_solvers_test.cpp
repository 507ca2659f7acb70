// Line TDMA, point Gauss-Seidel and block correction on manufactured systems.
#include <cmath>
#include <functional>
#include <string>

#include "flow/BlockCorrection.h"
#include "flow/WaterGaussSeidel.h"
#include "flow/WaterTDMA.h"
#include "flow/flow_fixture.h"
#include "model/files.h"
#include "model/settings.h"
#include "model/status.h"

namespace {

using Solver = std::function<void()>;

// Calls the solver until the error is below tol; the number of calls, or -1.
int callsToConverge(const std::function<double()>& error, const Solver& solve, double tol, int limit = 400) {
  for (int n = 1; n <= limit; ++n) {
    solve();
    if (error() < tol) return n;
  }
  return -1;
}

// Keeps only the given slots of a system, with wap = 1.1 * their sum + 0.1.
void keepOnly(std::initializer_list<Slot> kept) {
  for (int s = 0; s <= WAT; ++s) {
    bool keep = false;
    for (Slot k : kept) keep = keep || k == s;
    if (!keep) setCoefficients({Slot(s)}, 0.0);
  }
  centreFromSum(false, 0.0);
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) wap[i][j][k] = 1.1 * wap[i][j][k] + 0.1;
}

}  // namespace

// A one-dimensional system along each direction is solved exactly by one call.
TEST_F(FlowTest, LineSolverIsExactOnTridiagonalSystems) {
  struct Case {
    int x, y, z;
    Slot low, high;
  } cases[] = {{13, 4, 4, AE, AW}, {4, 13, 4, AS, AN}, {4, 4, 13, WAB, WAT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    makeGrid(c.x, c.y, c.z);
    manufacturedSystem(7, false, 1.1);
    keepOnly({c.low, c.high});
    matchSource(false);
    WaterTDMA();
    EXPECT_LT(maxError(), 1e-13);
    resetModelState();
  }
}

// Repeated sweeps of every solver converge to the manufactured solution of a
// diagonally dominant system, across the joints of two side blocks too.
TEST_F(FlowTest, SolversConvergeToManufacturedSolution) {
  struct Case {
    std::string name;
    bool twoBlocks, second;
    Solver solve;
  } cases[] = {
      {"TDMA", false, false, WaterTDMA},
      {"TDMA second order", false, true, WaterTDMA},
      {"TDMA two blocks", true, false, WaterTDMA},
      {"TDMA two blocks second order", true, true, WaterTDMA},
      {"Gauss-Seidel", false, false, WaterGaussSeidel},
      {"Gauss-Seidel two blocks", true, false, WaterGaussSeidel},
      {"SOU Gauss-Seidel", false, true, WaterGaussSOU},
      {"SOU Gauss-Seidel two blocks", true, true, WaterGaussSOU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.twoBlocks)
      makeTwoSideBlocks(c.second);
    else
      makeGrid(9, 7, 6, c.second);
    Equation = 5;
    sou[5] = c.second ? 1 : 0;
    manufacturedSystem(11, c.second, 1.1);
    double last = imbalance(c.second);
    bool monotone = true;
    const int calls = callsToConverge(
        [&] {
          const double r = imbalance(c.second);
          monotone = monotone && r <= last;
          last = r;
          return maxError();
        },
        c.solve, 1e-10);
    EXPECT_GT(calls, 0);
    EXPECT_TRUE(monotone);
    resetModelState();
    MBNo = 0;
  }
}

// One symmetric pass on three cells in a row, worked by hand: the forward
// sweep uses the new i-1 value, the backward sweep the new i+1 value.
TEST_F(FlowTest, GaussSeidelPassFollowsTheSweepOrder) {
  makeGrid(4, 4, 4);
  setCoefficients({AE, AW}, 1.0);
  setCoefficients({WAB, WAT, AS, AN}, 0.0);
  centreFromSum(false, 2.0);  // wap = 4
  for (int j = 0; j <= 6; ++j)
    for (int k = 0; k <= 6; ++k) {
      f[1][j][k] = 4.0;
      f[5][j][k] = 8.0;
    }
  GaussIter = 1;
  WaterGaussSeidel();
  // Forward: f2 = (4 + 0)/4 = 1, f3 = (1 + 0)/4 = 0.25, f4 = (0.25 + 8)/4.
  // Backward: f4 = (0.25 + 8)/4 = 2.0625, f3 = (1 + 2.0625)/4, f2 = (4 + f3)/4.
  for (int j = 2; j <= 4; ++j)
    for (int k = 2; k <= 4; ++k) {
      EXPECT_EQ(f[4][j][k], 2.0625);
      EXPECT_EQ(f[3][j][k], 0.765625);
      EXPECT_EQ(f[2][j][k], 1.19140625);
    }
}

// With side blocks the second-order solver sweeps the columns next to a joint
// a second time after each forward sweep. Two cells of a side block's first
// and second sections coupled to each other (wap 2, coupling 1, source 1,
// solution 1): forward, joint and backward sweeps divide the error of the
// second cell by 16 per pass (by 4 without the joint sweep), so after the 19
// passes from 0 it is 2^-76, below the rounding of 1 (2^-38 without).
TEST_F(FlowTest, SecondOrderGaussSeidelSweepsJointColumnsTwiceForward) {
  makeTwoSideBlocks(true);
  Equation = 5;
  sou[5] = 1;
  centreFromSum(true, 1.0);  // all coefficients 0: wap 1, source 0
  aw[11][3][2] = 1.0;
  ae[12][3][2] = 1.0;
  wap[11][3][2] = wap[12][3][2] = 2.0;
  source[11][3][2] = source[12][3][2] = 1.0;
  WaterGaussSOU();
  EXPECT_EQ(f[11][3][2], 1.0);
  EXPECT_EQ(f[12][3][2], 1.0);
}

// Without coupling every solver gives source / wap; no passes leave f alone.
TEST_F(FlowTest, UncoupledCellsAndZeroPasses) {
  makeGrid(5, 4, 6, true);
  for (int i = 2; i <= 5; ++i)
    for (int j = 2; j <= 4; ++j)
      for (int k = 2; k <= 6; ++k) {
        wap[i][j][k] = 1.0 + i + 0.5 * j + 0.25 * k;
        source[i][j][k] = 3.0 * i - k;
      }
  WaterTDMA();
  EXPECT_EQ(f[3][2][4], source[3][2][4] / (wap[3][2][4] + 1e-20));
  EXPECT_EQ(f[5][4][6], source[5][4][6] / (wap[5][4][6] + 1e-20));
  f[3][2][4] = f[5][4][6] = 0;
  GaussIter = 1;
  WaterGaussSeidel();
  EXPECT_EQ(f[3][2][4], source[3][2][4] / wap[3][2][4]);
  EXPECT_EQ(f[5][4][6], source[5][4][6] / wap[5][4][6]);
  f[3][2][4] = 9;
  for (int passes : {0, -3}) {
    GaussIter = passes;
    WaterGaussSeidel();
    EXPECT_EQ(f[3][2][4], 9);
  }
}

// A cell walled in on all sides (zero centre coefficient) keeps its value in
// every solver; a blocked-out cell (1e30) comes out near 0; the rest converge.
TEST_F(FlowTest, ZeroAndHugeCentreCoefficients) {
  struct Case {
    std::string name;
    Solver solve;
  } cases[] = {{"TDMA", WaterTDMA},
               {"Gauss-Seidel", WaterGaussSeidel},
               {"SOU Gauss-Seidel", WaterGaussSOU},
               {"block correction and Gauss-Seidel", [] {
                  BlockCorrection();
                  WaterGaussSeidel();
                }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeGrid(4, 4, 4);
    manufacturedSystem(3, false, 1.1);
    // Cell (3, 3, 3) cut off: its own and its neighbours' coefficients are 0.
    const Cell walled{3, 3, 3};
    for (int s = 0; s <= WAT; ++s) {
      slotArray(Slot(s))[3][3][3] = 0;
      const Cell n = neighbour(walled, Slot(s));
      slotArray(Slot(s ^ 1))[n.i][n.j][n.k] = 0;  // the opposite slot points back
    }
    wap[3][3][3] = 0;
    source[3][3][3] = 0;
    // Cell (2, 4, 2) blocked out.
    wap[2][4][2] += 1e30;
    exactAt(2, 4, 2) = 0;
    matchSource(false);
    source[2][4][2] = 0;
    f[3][3][3] = 7.0;
    exactAt(3, 3, 3) = 7.0;
    EXPECT_GT(callsToConverge([&] { return maxError(); }, c.solve, 1e-10), 0);
    EXPECT_EQ(f[3][3][3], 7.0);
    EXPECT_LT(std::fabs(f[2][4][2]), 1e-25);
    resetModelState();
  }
}

// The stencil of an equation follows the scheme that assembled it: v and w
// that of u, the pressure correction always six neighbours. Second-neighbour
// coefficients left by another equation are never used, and those of the
// momentum scheme always are.
TEST_F(FlowTest, SolversUseTheStencilTheEquationWasAssembledWith) {
  struct Case {
    std::string name;
    int equation, sou1, souE;
    bool twelve;
  } cases[] = {{"v, u first order, v switch on", 2, 0, 1, false},
               {"w, u second order, w switch off", 3, 1, 0, true},
               {"pressure correction, switch on", 4, 1, 1, false}};
  struct Run {
    std::string name;
    Solver solve;
  } runs[] = {{"TDMA", WaterTDMA},
              {"Gauss-Seidel", WaterGaussSeidel},
              {"SOU Gauss-Seidel", WaterGaussSOU},
              {"block correction", [] {
                 BlockCorrection();
                 WaterTDMA();
               }}};
  for (const Case& c : cases)
    for (const Run& r : runs) {
      if (r.name == "Gauss-Seidel" && c.twelve) continue;  // the six-neighbour solver by definition
      SCOPED_TRACE(c.name + ", " + r.name);
      makeGrid(6, 5, 5, true);
      Equation = c.equation;
      sou[1] = c.sou1;
      sou[c.equation] = c.souE;
      manufacturedSystem(5, c.twelve, 1.1);
      if (!c.twelve) setCoefficients({AEE, AWW, ASS, ANN, ABB, ATT}, 0.3);  // stale
      EXPECT_GT(callsToConverge([&] { return maxError(); }, r.solve, 1e-10), 0);
      resetModelState();
    }
}

// With boogie out of reach the solvers still solve and say so.
TEST_F(FlowTest, SolversWorkWithoutTheLog) {
  for (const Solver& solve : {Solver(WaterTDMA), Solver(WaterGaussSeidel), Solver(WaterGaussSOU)}) {
    makeGrid(5, 5, 5);
    manufacturedSystem(2, false, 1.1);
    setCaseFolder(folder + "/missing");
    mc_message[0] = 0;
    solve();
    EXPECT_STREQ(mc_message, "cannot open file 'boogie' ");
    EXPECT_LT(maxError(), 0.5);
    setCaseFolder(folder);
    resetModelState();
  }
}

// A separable system (no coupling across i-planes' cells, everything constant
// over j and k) is solved exactly by the i-plane correction.
TEST_F(FlowTest, BlockCorrectionIsExactOnSeparableSystem) {
  makeGrid(12, 5, 6);
  for (int i = 2; i <= 12; ++i)
    for (int j = 2; j <= 5; ++j)
      for (int k = 2; k <= 6; ++k) {
        ae[i][j][k] = 1.0 + 0.1 * i;
        aw[i][j][k] = 2.0 - 0.05 * i;
        wap[i][j][k] = ae[i][j][k] + aw[i][j][k] + 0.3;
        source[i][j][k] = std::sin(double(i));
      }
  for (int j = 0; j <= 8; ++j)
    for (int k = 0; k <= 9; ++k) {
      f[1][j][k] = 2.0;
      f[13][j][k] = -1.0;
    }
  const double before = imbalance(false);
  BlockCorrection();
  EXPECT_LT(imbalance(false), 1e-12 * before);
}

// The i-planes stage leaves every i-plane with a zero residual sum.
TEST_F(FlowTest, BlockCorrectionZeroesThePlaneResidualSums) {
  makeGrid(9, 7, 6);
  manufacturedSystem(17, false, 1.05);
  for (int i = 2; i <= 9; ++i)
    for (int j = 2; j <= 7; ++j)
      for (int k = 2; k <= 6; ++k) f[i][j][k] = std::cos(i + 2.0 * j + 3.0 * k);
  BlockCorrectionPlanes(1);
  for (int m = 2; m <= 9; ++m) {
    double sum = 0, size = 0;
    for (int j = 2; j <= 7; ++j)
      for (int k = 2; k <= 6; ++k) {
        double r = source[m][j][k] - wap[m][j][k] * f[m][j][k];
        for (int s = 0; s <= WAT; ++s) {
          const Cell n = neighbour({m, j, k}, Slot(s));
          r += slotArray(Slot(s))[m][j][k] * f[n.i][n.j][n.k];
        }
        sum += r;
        size += std::fabs(r);
      }
    EXPECT_LT(std::fabs(sum), 1e-12 * size) << "plane " << m;
  }
}

// A solved field stays solved (two side blocks, second order); epsilon is
// never corrected; a plane of blocked-out cells gets no correction.
TEST_F(FlowTest, BlockCorrectionLeavesWhatItShould) {
  makeTwoSideBlocks(true);
  Equation = 5;
  sou[5] = 1;
  manufacturedSystem(23, true, 1.1);
  auto fill = [&](auto value) {
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) f[i][j][k] = value(i, j, k);
  };
  fill([&](int i, int j, int k) { return exactAt(i, j, k); });
  BlockCorrection();
  EXPECT_LT(maxError(), 1e-12);

  auto linear = [](int i, int j, int k) { return 0.1 * i - 0.2 * j + 0.3 * k; };
  fill(linear);
  Equation = 6;
  BlockCorrection();
  for (int i = 2; i <= xnumber; ++i) EXPECT_EQ(f[i][3][3], linear(i, 3, 3));

  Equation = 5;
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) wap[7][j][k] = 1e30;
  BlockCorrectionPlanes(1);
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) EXPECT_EQ(f[7][j][k], linear(7, j, k));
  EXPECT_NE(f[6][3][3], linear(6, 3, 3));
}

// On an anisotropic Poisson system the block correction cuts the number of
// Gauss-Seidel calls to a tight residual.
TEST_F(FlowTest, BlockCorrectionAcceleratesGaussSeidel) {
  auto callsWith = [&](bool corrected) {
    makeGrid(30, 8, 8);
    setCoefficients({AE, AW}, 100.0);
    setCoefficients({AS, AN, WAB, WAT}, 1.0);
    centreFromSum(false);
    for (int i = 2; i <= 30; ++i)
      for (int j = 2; j <= 8; ++j)
        for (int k = 2; k <= 8; ++k) source[i][j][k] = 1.0 + std::sin(0.3 * i * j + k);
    const double start = imbalance(false);
    const int calls = callsToConverge([&] { return imbalance(false) / start; },
                                      [&] {
                                        if (corrected) BlockCorrection();
                                        WaterGaussSeidel();
                                      },
                                      1e-8, 2000);
    resetModelState();
    return calls;
  };
  const int plain = callsWith(false), corrected = callsWith(true);
  ASSERT_GT(plain, 0);
  ASSERT_GT(corrected, 0);
  EXPECT_LT(corrected, plain);
}
