// Normalised residuals.
#include <cmath>
#include <string>

#include "flow/Residual.h"
#include "flow/flow_fixture.h"
#include "model/files.h"
#include "model/settings.h"
#include "model/status.h"

// Hand computation on a 4 x 4 x 4 grid (inner cells 2..4): every neighbour
// coefficient 1 (second neighbours 0.25), wap 6, f 0 but for one cell of
// value 0.5, NormResidual[e] = 10 e. The perturbed cell's imbalance is
// 6 * 0.5 = 3, each inner first neighbour's 0.5 and each inner second
// neighbour's 0.125.
TEST_F(FlowTest, ResidualNormalisationByHand) {
  struct Case {
    std::string name;
    int equation, sou1, souE;
    Cell perturbed;
    bool blockedCentre;
    double sum;
  } cases[] = {
      {"u, six neighbours, centre cell", 1, 0, 0, {3, 3, 3}, false, 3 + 6 * 0.5},
      {"v with u second order, corner cell", 2, 1, 0, {2, 2, 2}, false, 3 + 3 * 0.5 + 3 * 0.125},
      {"v with only the v switch on: six neighbours", 2, 0, 1, {2, 2, 2}, false, 3 + 3 * 0.5},
      {"w, blocked-out centre cell left out", 3, 0, 0, {3, 3, 3}, true, 6 * 0.5},
      {"k second order, corner cell", 5, 0, 1, {2, 2, 2}, false, 3 + 3 * 0.5 + 3 * 0.125},
      {"epsilon, six neighbours", 6, 1, 0, {3, 3, 3}, false, 3 + 6 * 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makeGrid(4, 4, 4, true);
    for (int e = 1; e <= 6; ++e) NormResidual[e] = 10.0 * e;
    Equation = c.equation;
    sou[1] = c.sou1;
    sou[c.equation] = c.souE;
    setCoefficients({AE, AW, AS, AN, WAB, WAT}, 1.0);
    setCoefficients({AEE, AWW, ASS, ANN, ABB, ATT}, 0.25);
    centreFromSum(false, 0.0);  // 6
    if (c.blockedCentre) wap[3][3][3] += 1e30;
    f[c.perturbed.i][c.perturbed.j][c.perturbed.k] = 0.5;
    Residual();
    EXPECT_DOUBLE_EQ(MaxResidual[c.equation], c.sum / NormResidual[c.equation]);
    resetModelState();
  }
}

// The pressure correction counts the mass defect of every inner cell,
// blocked-out ones included.
TEST_F(FlowTest, PressureCorrectionResidualIsTheMassDefect) {
  makeGrid(4, 4, 4);
  NormResidual[4] = 40;
  Equation = 4;
  setCoefficients({AE, AW}, 1.0);
  f[3][3][3] = 5;  // the neighbour terms play no part
  source[2][2][2] = -2.0;
  source[4][4][4] = 1.5;
  wap[4][4][4] = 1e30;
  Residual();
  EXPECT_DOUBLE_EQ(MaxResidual[4], 3.5 / 40);
  EXPECT_EQ(MaxResidual[1], 0.0);
}

// Across the joints of two side blocks: the solution gives 0; a change d of
// one cell adds |wap d| and |a d| of every cell whose equation holds it.
TEST_F(FlowTest, ResidualAcrossSideBlockJoints) {
  for (bool second : {false, true}) {
    makeTwoSideBlocks(true);
    Equation = 5;
    sou[5] = second ? 1 : 0;
    NormResidual[5] = 2.0;
    manufacturedSystem(31, second, 1.1);
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) f[i][j][k] = exactAt(i, j, k);
    Residual();
    EXPECT_LT(MaxResidual[5], 1e-13);
    for (Cell p : {Cell{4, 2, 3}, Cell{11, 3, 3}, Cell{12, 4, 2}, Cell{5, 5, 3}, Cell{15, 2, 4}, Cell{16, 3, 2}}) {
      SCOPED_TRACE(testing::Message() << "second " << second << " cell " << p.i << "," << p.j << "," << p.k);
      const double d = 0.25;
      double expected = std::fabs(wap[p.i][p.j][p.k] * d);
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
          for (int k = 2; k <= znumber; ++k)
            for (int s = 0; s < (second ? SlotCount : WAT + 1); ++s)
              if (neighbour({i, j, k}, Slot(s)) == p) expected += std::fabs(slotArray(Slot(s))[i][j][k] * d);
      f[p.i][p.j][p.k] += d;
      Residual();
      f[p.i][p.j][p.k] -= d;
      EXPECT_NEAR(MaxResidual[5], expected / 2.0, 1e-12);
    }
    resetModelState();
    MBNo = 0;
  }
}

// Large imbalances are logged with the cell's values; one equal to the
// threshold 1e7 Norm / cells is not.
TEST_F(FlowTest, LargeResidualsAreLogged) {
  makeGrid(4, 4, 4);
  NormResidual[1] = NormResidual[4] = 64;  // threshold 1e7 on 64 cells
  Equation = 4;
  source[2][3][4] = 1e7;
  source[3][3][3] = 2e7;
  wap[3][3][3] = 0.5;
  writeFile("boogie", "");
  Residual();
  EXPECT_EQ(readFile("boogie"),
            "Large residual for f(3,3,3,4)\r\n"
            "f = 0.000000e+00, source = 2.000000e+07, wap = 5.000000e-01\r\n");
  writeFile("boogie", "");
  Equation = 1;
  flow1[3][3][3] = 1.5;
  flow3[3][3][3] = 2.5;
  xvel[3][3][3] = -1;
  Residual();
  EXPECT_EQ(readFile("boogie"),
            "Large residual for f(3,3,3,1) : 2.000000e+07\r\n"
            "f = 0.000000e+00, source = 2.000000e+07, wap = 5.000000e-01\r\n"
            "flow3 = 2.500000e+00, flow2 = 0.000000e+00, flow1 = 1.500000e+00\r\n"
            "xvel = -1.000000e+00, yvel = 0.000000e+00, zvel = 0.000000e+00\r\n");
  EXPECT_DOUBLE_EQ(MaxResidual[1], 3e7 / 64);
}

// Norms that were never set stop the run as a failure before any cell is
// logged against a zero threshold.
TEST_F(FlowTest, ResidualWithoutNormStops) {
  makeGrid(4, 4, 4);
  setCoefficients({AE}, 1.0);
  f[2][2][2] = 1;
  Equation = 2;
  NormResidual[2] = 5e-11;
  writeFile("boogie", "");
  EXPECT_EXIT(Residual(), testing::ExitedWithCode(256 - 5), "");
  EXPECT_EQ(readFile("boogie"), "Error residual not set\r\n");
}

// Without the log the residual is still measured.
TEST_F(FlowTest, ResidualWithoutTheLog) {
  makeGrid(4, 4, 4);
  NormResidual[4] = 1;
  Equation = 4;
  source[2][2][2] = 1e12;
  setCaseFolder(folder + "/missing");
  Residual();
  setCaseFolder(folder);
  EXPECT_STREQ(mc_message, "cannot open file 'boogie' ");
  EXPECT_EQ(MaxResidual[4], 1e12);
}
