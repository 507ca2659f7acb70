// Sediment coefficients and solvers on a still-water column and on small
// boxes: the settling flux on every horizontal face, nothing through the
// water surface, the face-flux identity of the horizontal coefficients, walls
// and blocked cells.
#include <cmath>
#include <random>
#include <string>

#include "model/coefficients.h"
#include "model/sediment.h"
#include "model/status.h"
#include "sediment/coeffe_setup.h"
#include "sediment/sediment_fixture.h"
#include "sediment/sole_sediment.h"

namespace {

// Still water over 4 solved cells above the bed cell: half heights 0.05 m,
// plan area 1 m2, diffusivity 0.002 m2/s, fall velocity 0.01 m/s, c = 1 in
// the bed cell and none at the surface. No horizontal exchange (option A).
// D = 0.02, P = 0.5, A(P) = 0.95^5, so toward the cell above
// at = D A + w A = 0.02547561875 and toward the cell below ab = 0.01547561875;
// the steady profile falls by ab / at = 0.607468 per cell.
constexpr double DA = 0.02 * 0.7737809375;
constexpr double Up = DA + 0.01, Down = DA;
constexpr double Ratio = Down / Up;

class SedimentCoefficientTest : public SedimentTest {
 protected:
  void stillColumn(int scheme) {
    SedimentScheme = scheme;
    restingBox(3, 3, 6, 1, 0.5);
    fillField(diff, 0.002);
    fallvelo[1] = 0.01;
    FlagDiffNonVert = 0;
    coeffe_setup();
    ASSERT_EQ(coeffe_setup2(), 0);
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j) conc[1][i][j][2] = 1.0;
    indexl = 1;
  }
  // Net downward flux of size 1 through the face below cell k of column
  // (2, 2), seen from the cell below it (the bed exchange for k = 3).
  static double downwardFlux(int k) {
    const double* c = conc[1][2][2];
    return at[1][2][2][k - 1] * c[k] - ab[1][2][2][k] * c[k - 1];
  }
};

TEST_F(SedimentCoefficientTest, StillColumnCoefficients) {
  stillColumn(0);
  const int z = znumber;
  for (int k = 2; k <= z; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(at[1][2][2][k], k < z ? Up : 0.01, 1e-15);  // the surface face keeps only the settling
    EXPECT_NEAR(ab[1][2][2][k], k > 2 ? Down : 0.0, 1e-15);
    // Settling w A on every horizontal face: toward the cell above minus the
    // cell above toward this one.
    if (k < z) {
      EXPECT_NEAR(at[1][2][2][k] - ab[1][2][2][k + 1], 0.01, 1e-15);
    }
    EXPECT_NEAR(ap[1][2][2][k], at[1][2][2][k] + ab[1][2][2][k], 1e-15);
  }
  EXPECT_EQ(ab[1][2][2][z + 1], 0.0);
}

// One line solve gives the steady profile exactly; one point pass does not,
// repeated passes converge to it. In the steady column the settling down
// balances the diffusion up through every face: nothing reaches the bed,
// nothing leaves through the surface.
TEST_F(SedimentCoefficientTest, StillColumnSolves) {
  stillColumn(0);
  sole_tdma();
  for (int k = 3; k <= znumber; ++k) EXPECT_NEAR(conc[1][2][2][k], std::pow(Ratio, k - 2), 1e-12) << k;
  for (int k = 3; k <= znumber; ++k) EXPECT_NEAR(downwardFlux(k), 0.0, 1e-15) << k;

  for (int k = 3; k <= znumber; ++k) conc[1][2][2][k] = 0.0;
  sole_gauseid();
  EXPECT_GT(std::fabs(conc[1][2][2][znumber] - std::pow(Ratio, znumber - 2)), 1e-3);
  for (int n = 0; n < 200; ++n) sole_gauseid();
  for (int k = 3; k <= znumber; ++k) EXPECT_NEAR(conc[1][2][2][k], std::pow(Ratio, k - 2), 1e-10) << k;
}

// The second-order scheme on the same column: a decaying profile and a zero
// net exchange with the bed (a steady column creates no sediment).
TEST_F(SedimentCoefficientTest, StillColumnSecondOrderConservesMass) {
  stillColumn(1);
  for (int n = 0; n < 500; ++n) sole_gauseid();
  const double* c = conc[1][2][2];
  for (int k = 3; k <= znumber; ++k) {
    EXPECT_LT(c[k], c[k - 1]) << k;
    EXPECT_GT(c[k], 0.0) << k;
  }
  // What the bed cell sends up and receives from the cell above it.
  EXPECT_NEAR(downwardFlux(3), 0.0, 1e-12);
  EXPECT_EQ(at[1][2][2][znumber], 0.01);  // settling toward an empty surface value
}

// Every horizontal face: the low cell's coefficient toward the high cell
// minus the high cell's toward the low one is minus the volume flux, in the
// single-block power law and through the flow's routine with side blocks;
// the latter on the sediment diffusivity whatever equation the flow solved last.
TEST_F(SedimentCoefficientTest, HorizontalFaceFluxIdentity) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> flux(-50.0, 50.0), diffusivity(0.001, 0.05);
  restingBox(6, 5, 5, 1, 1.0);
  fillField(diff, 0.0);
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) {
        flow1[i][j][k] = flux(rng);
        flow2[i][j][k] = flux(rng);
        diff[i][j][k] = diffusivity(rng);
        gama[i][j][k] = 7.0;  // left by the flow solver
      }
  StressDiff = 0.5;
  auto snapshot = [] {
    std::vector<double> v;
    for (int i = 1; i <= xnumber + 1; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) v.insert(v.end(), {ae[i][j][k], aw[i][j][k], an[i][j][k], as[i][j][k]});
    return v;
  };
  MBNo = 0;
  coeffe_setup();
  const std::vector<double> single = snapshot();
  for (int equation : {1, 6}) {
    SCOPED_TRACE(equation);
    MBNo = 1;
    MBSkjot[1] = xnumber;  // a side block beyond the grid: no joint inside
    Equation = equation;
    coeffe_setup();
    EXPECT_EQ(Equation, equation);
    const std::vector<double> multi = snapshot();
    ASSERT_EQ(multi.size(), single.size());
    for (std::size_t n = 0; n < multi.size(); ++n) ASSERT_NEAR(multi[n], single[n], 1e-12 * (1 + single[n])) << n;
    for (int i = 1; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) {
          EXPECT_NEAR(aw[i][j][k] - ae[i + 1][j][k], -0.001 * flow1[i][j][k], 1e-13);
          if (i >= 2 && j < ynumber) {
            EXPECT_NEAR(an[i][j][k] - as[i][j + 1][k], -0.001 * flow2[i][j][k], 1e-13);
          }
        }
  }
  // The inlet, outlet and bank faces carry convection only.
  for (int j = 2; j <= ynumber; ++j) {
    EXPECT_EQ(aw[1][j][3], std::max(-0.001 * flow1[1][j][3], 0.0));
    EXPECT_EQ(ae[xnumber + 1][j][3], std::max(0.001 * flow1[xnumber][j][3], 0.0));
  }
}

TEST_F(SedimentCoefficientTest, OptionAIsPureUpwind) {
  restingBox(5, 5, 5, 1, 1.0);
  fillField(diff, 0.01);
  fillField(flow1, 3.0);
  fillField(flow2, -2.0);
  FlagDiffNonVert = 0;
  coeffe_setup();
  EXPECT_EQ(aw[3][3][3], 0.0);
  EXPECT_DOUBLE_EQ(ae[3][3][3], 0.003);
  EXPECT_DOUBLE_EQ(an[3][3][3], 0.002);
  EXPECT_EQ(as[3][3][3], 0.0);
}

struct BlockCase {
  const char* name;
  int scheme;
};

// A blocked-out box is fixed at zero by 1e30 in its centre coefficients, a
// blocked column gets exactly 1e25, in both schemes; a roof closes the top
// face and an overhang the bottom face of a cell, with the settling flux
// that face no longer carries moved into the centre coefficient.
TEST_F(SedimentCoefficientTest, WallsAndBlockedCells) {
  for (const BlockCase& c : {BlockCase{"power_law", 0}, BlockCase{"second_order", 1}}) {
    SCOPED_TRACE(c.name);
    SedimentScheme = c.scheme;
    restingBox(6, 5, 7, 1, 1.0);
    fillField(diff, 0.002);
    FlagDiffNonVert = 0;  // no horizontal exchange in still water
    fallvelo[1] = 0.01;
    const double w = 0.01 * m_armap[2][2];
    OutBlockNo = 1;
    OutBlock[1] = {0, 4, 4, 3, 4, 3, 5};
    kblok[5][2] = 0;
    WallK[2][3][znumber] = -1;  // roof
    WallK[3][3][5] = 1;         // overhang below cell 5
    WallK[3][3][4] = -1;
    coeffe_setup();
    ASSERT_EQ(coeffe_setup2(), 0);
    for (int j = 3; j <= 4; ++j)
      for (int k = 3; k <= 5; ++k) EXPECT_GE(ap[1][4][j][k], 1e30);
    for (int k = 2; k <= znumber; ++k) EXPECT_EQ(ap[1][5][2][k], 1e25);
    // The centre coefficient less the sum of the neighbour coefficients.
    auto extra = [&](int i, int j, int k) {
      double sum = ae[i][j][k] + aw[i][j][k] + as[i][j][k] + an[i][j][k] + at[1][i][j][k] + ab[1][i][j][k];
      if (c.scheme)
        sum += aee[i][j][k] + aww[i][j][k] + ass[i][j][k] + ann[i][j][k] + catt[1][i][j][k] + cabb[1][i][j][k];
      return ap[1][i][j][k] - sum;
    };
    const int z = znumber;
    EXPECT_EQ(at[1][2][3][z], 0.0);
    EXPECT_NEAR(extra(2, 3, z), w, 1e-15);
    EXPECT_EQ(ab[1][3][3][5], 0.0);
    EXPECT_EQ(at[1][3][3][4], 0.0);
    EXPECT_NEAR(extra(3, 3, 5), -w, 1e-15);
    EXPECT_NEAR(extra(3, 3, 4), w, 1e-15);
    EXPECT_NEAR(extra(3, 3, 3), 0.0, 1e-15);
    resetModelState();
    OutBlockNo = 0;
  }
}

// A cell with no exchange at all (no fall velocity, no diffusion, no flow)
// has no equation: the set-up reports it and says so, and the solvers leave
// such cells as they are.
TEST_F(SedimentCoefficientTest, CellWithoutCoefficientsIsReported) {
  restingBox(4, 4, 5, 1, 1.0);
  FlagDiffNonVert = 0;
  coeffe_setup();
  EXPECT_EQ(coeffe_setup2(), 1);
  EXPECT_NE(readFile("boogie").find("Error, ap(2,2,2,1) = 0\r\n"), std::string::npos);
  EXPECT_STREQ(mc_message, "ap(2,2,2,1) is zero");
  fillField(conc[1], 0.25);
  indexl = 1;
  sole_gauseid();
  sole_tdma();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 3; k <= znumber; ++k) EXPECT_EQ(conc[1][i][j][k], 0.25);
}

}  // namespace
