// Power-law and second-order upwind coefficients against hand values, exact
// one-dimensional solutions and an equivalent single-block grid.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <tuple>

#include "flow/WaterGaussSeidel.h"
#include "flow/WaterTDMA.h"
#include "flow/coeffe_SOU.h"
#include "flow/coeffe_flow.h"
#include "flow/flow_fixture.h"
#include "model/settings.h"

class CoefficientTest : public FlowTest {
 protected:
  // A row of cells along i between the nodes x[0..N] (cells 2..N+1), each of
  // the j and k rows uncoupled from the others; face area 1, viscosity
  // gamma, mass flux F through every i-face.
  void makeLine(const std::vector<double>& x, double gamma, double F, bool second) {
    const int n = static_cast<int>(x.size()) - 1;
    makeGrid(n + 1, 4, 4, second);
    uniformGeometry(1, 1, 1, gamma);
    for (int i = 0; i <= xnumber + 1; ++i) {
      const int cell = std::clamp(i, 2, n + 1);
      const double half = 0.5 * (x[cell - 1] - x[cell - 2]);
      for (int j = 0; j <= ynumber + 1; ++j)
        for (int k = 0; k <= znumber + 1; ++k) {
          m_dist_x[i][j][k] = half;
          m_ar_x[i][j][k] = 1;
          m_ar_y[i][j][k] = m_ar_z[i][j][k] = 0;
          if (i >= 1 && i <= xnumber) flow1[i][j][k] = F;
        }
    }
  }
  template <class Phi, class Dphi>
  double lineError(void (*scheme)(), const std::vector<double>& x, double gamma, double F, Phi phi, Dphi dphi);
};

namespace {

using Coefficients = std::map<std::tuple<int, int, int, int>, double>;

double get(const Coefficients& c, int slot, int i, int j, int k) { return c.at({slot, i, j, k}); }

double cellCentre(const std::vector<double>& x, int i) { return 0.5 * (x[i - 2] + x[i - 1]); }

// Nodes on [0, 1], smoothly stretched (cell sizes vary by a factor of 3).
std::vector<double> stretchedNodes(int cells) {
  std::vector<double> x(cells + 1);
  for (int n = 0; n <= cells; ++n) {
    const double s = double(n) / cells;
    x[n] = s + 0.5 * std::sin(2 * M_PI * s) / (2 * M_PI);
  }
  return x;
}

}  // namespace

// Solves the line problem phi with convection F and diffusion gamma on the
// nodes x by the coefficients of `scheme`, the source being the exact flux
// balance of each cell; the largest error at the cell centres.
template <class Phi, class Dphi>
double CoefficientTest::lineError(void (*scheme)(), const std::vector<double>& x, double gamma, double F, Phi phi,
                                  Dphi dphi) {
  const bool second = scheme == coeffe_SOU;
  makeLine(x, gamma, F, second);
  Equation = 5;
  sou[5] = second ? 1 : 0;
  scheme();
  centreFromSum(second);
  const int n = static_cast<int>(x.size()) - 1;
  auto flux = [&](double at) { return F * phi(at) - gamma * dphi(at); };
  for (int i = 2; i <= n + 1; ++i)
    for (int j = 2; j <= 4; ++j)
      for (int k = 2; k <= 4; ++k) source[i][j][k] = flux(x[i - 1]) - flux(x[i - 2]);  // net outflow
  for (int j = 0; j <= 6; ++j)
    for (int k = 0; k <= 6; ++k) {
      f[0][j][k] = f[1][j][k] = phi(x.front());
      f[n + 2][j][k] = f[n + 3][j][k] = phi(x.back());
    }
  for (int calls = 0; calls < 100; ++calls) {
    const double before = f[n / 2][3][3];
    second ? WaterGaussSOU() : WaterTDMA();
    if (f[n / 2][3][3] == before) break;
  }
  double error = 0;
  for (int i = 2; i <= n + 1; ++i) error = std::max(error, std::fabs(f[i][3][3] - phi(cellCentre(x, i))));
  resetModelState();
  return error;
}


// Patankar's power law A(|P|) = max(0, (1 - 0.1 |P|)^5) at one face with
// D = 1, the flux going either way.
TEST_F(CoefficientTest, PowerLawFactorMatchesTheTable) {
  const double table[][2] = {{0, 1}, {0.5, 0.77378}, {1, 0.59049}, {2, 0.32768}, {5, 0.03125}, {10, 0}, {25, 0}};
  makeGrid(4, 4, 4);
  uniformGeometry(1, 1, 1, 1.0);  // D = 1 * 1 / (0.5 + 0.5)
  Equation = 5;
  for (auto [P, A] : table)
    for (double sign : {1.0, -1.0}) {
      SCOPED_TRACE(testing::Message() << "P " << P * sign);
      flow1[2][3][3] = sign * P;
      coeffe_flow();
      EXPECT_NEAR(aw[2][3][3], A + std::max(-sign * P, 0.0), 5e-6);
      EXPECT_NEAR(ae[3][3][3], A + std::max(sign * P, 0.0), 5e-6);
      EXPECT_FALSE(std::isnan(aw[2][3][3]));
    }
}

// The face viscosity is interpolated linearly: the nearer cell weighs more.
TEST_F(CoefficientTest, PowerLawConductanceOnUnequalCells) {
  makeGrid(4, 4, 4);
  uniformGeometry(1, 1, 1, 1.0);
  Equation = 5;
  m_dist_x[2][3][3] = 0.1;
  m_dist_x[3][3][3] = 0.3;
  gama[2][3][3] = 1;
  gama[3][3][3] = 5;
  m_ar_x[2][3][3] = 2;
  coeffe_flow();
  // (0.3 * 1 + 0.1 * 5) / 0.4 = 2 at the face; 2 * 2 / 0.4 = 10.
  EXPECT_DOUBLE_EQ(aw[2][3][3], 10.0);
  EXPECT_DOUBLE_EQ(ae[3][3][3], 10.0);
}

// Convection minus diffusion balances the face flux on every face, the
// side-block joints included.
TEST_F(CoefficientTest, PowerLawConservesTheFaceFlux) {
  makeTwoSideBlocks(false);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> length(0.2, 1.0), flux(-3.0, 3.0);
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j)
      for (int k = 0; k <= znumber + 1; ++k) {
        m_dist_x[i][j][k] = length(rng);
        m_dist_y[i][j][k] = length(rng);
        m_dist_z[i][j][k] = length(rng);
        m_ar_x[i][j][k] = length(rng);
        m_ar_y[i][j][k] = length(rng);
        m_ar_z[i][j][k] = length(rng);
        m_vec_z[i][j][k][2] = length(rng);
        gama[i][j][k] = length(rng);
        flow1[i][j][k] = flux(rng);
        flow2[i][j][k] = flux(rng);
        flow3[i][j][k] = flux(rng);
      }
  ArtDiff = 0.3;
  StressDiff = 0.2;
  Equation = 1;
  coeffe_flow();
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        if (i < xnumber && i != 10 && i != 14) {
          EXPECT_NEAR(ae[i + 1][j][k] - aw[i][j][k], flow1[i][j][k], 1e-12);
        }
        if (j < ynumber) {
          EXPECT_NEAR(as[i][j + 1][k] - an[i][j][k], flow2[i][j][k], 1e-12);
        }
        if (k < znumber) {
          EXPECT_NEAR(wab[i][j][k + 1] - wat[i][j][k], flow3[i][j][k], 1e-12);
        }
      }
  for (int m = 3; m <= 6; ++m)
    for (int k = 2; k <= znumber; ++k) {
      EXPECT_NEAR(as[m][2][k] - ae[11][m - 1][k], flow2[m][1][k], 1e-12);
      EXPECT_GT(ae[11][m - 1][k], 0.0);
    }
  for (int m = 4; m <= 7; ++m)
    for (int k = 2; k <= znumber; ++k) EXPECT_NEAR(ae[15][9 - m][k] - an[m][ynumber][k], flow2[m][ynumber][k], 1e-12);
  // The faces between a block's last section and the next block's first
  // section join cells that are not neighbours: no coupling at all.
  for (int j = 2; j <= ynumber; ++j)
    for (int k = 2; k <= znumber; ++k) {
      EXPECT_EQ(aw[10][j][k], 0.0);
      EXPECT_EQ(aw[14][j][k], 0.0);
    }
}

// Which faces get what: a wall flag zeroes its own side only, the artificial
// diffusion stays off the boundary faces, the stress term acts on momentum only.
TEST_F(CoefficientTest, PowerLawSwitches) {
  makeGrid(5, 5, 5);
  uniformGeometry(1, 1, 1, 1.0);
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 5; ++j)
      for (int k = 1; k <= 5; ++k) flow1[i][j][k] = flow2[i][j][k] = flow3[i][j][k] = 0.5;
  ArtDiff = 0.25;
  StressDiff = 0.5;
  const double W = std::pow(1 - 0.1 * 0.5 / 1.25, 5);  // P = |F| / (D + ArtDiff)
  for (int e : {1, 3, 5, 6}) {
    SCOPED_TRACE(e);
    Equation = e;
    coeffe_flow();
    const double s = e <= 3 ? 0.5 : 0.0;
    EXPECT_NEAR(aw[3][3][3], 1.25 * (W + s), 1e-14);
    EXPECT_NEAR(ae[3][3][3], 1.25 * (W + s) + 0.5, 1e-14);
    EXPECT_EQ(ae[2][3][3], 0.5);  // inflow: convection only
    EXPECT_EQ(aw[5][3][3], 0.0);
    EXPECT_EQ(as[3][2][3], 0.5);
    EXPECT_EQ(an[3][5][3], 0.0);
    EXPECT_EQ(wab[3][3][2], 0.5);
    EXPECT_EQ(wat[3][3][5], 0.0);
  }
  const double free_ae = ae[3][3][3], free_aw = aw[3][3][3];
  WallI[3][3][3] = 1;
  WallJ[3][4][3] = -1;
  WallK[3][3][4] = 1;
  coeffe_flow();
  EXPECT_EQ(ae[3][3][3], 0.0);
  EXPECT_EQ(aw[3][3][3], free_aw);
  EXPECT_EQ(an[3][4][3], 0.0);
  EXPECT_EQ(as[3][4][3], free_ae);
  EXPECT_EQ(wab[3][3][4], 0.0);
  EXPECT_EQ(wat[3][3][4], free_aw);
  EXPECT_EQ(aw[2][3][3], free_aw);  // the cell across the wall keeps its side
  EXPECT_EQ(ae[4][3][3], free_ae);
}

// One-dimensional convection and diffusion between two fixed cells follows
// the exact exponential profile for cell Peclet numbers 0.1 to 8. With equal
// coefficients the discrete solution is (r^m - 1) / (r^20 - 1) with
// r = 1 + P / A(P) in place of e^P; the power law's A(P) is furthest from
// the exponential scheme's P / (e^P - 1) near P = 2, where the profile is off
// by 0.54 % of the range next to the fixed end, and within 0.34 % elsewhere.
TEST_F(CoefficientTest, PowerLawMatchesTheExactProfile) {
  for (double P : {0.1, 0.5, 1.0, 2.0, 5.0, 8.0}) {
    SCOPED_TRACE(P);
    std::vector<double> x(22);
    for (int n = 0; n <= 21; ++n) x[n] = n;
    makeLine(x, 1.0, P, false);  // D = 1, F = P
    Equation = 5;
    coeffe_flow();
    centreFromSum(false);
    // Cells 2 and 22 fixed at 0 and 1 through the 1e30 weight.
    const double L = 20;
    auto exactAt = [&](int i) { return std::expm1(P * (i - 2)) / std::expm1(P * L); };
    for (int j = 2; j <= 4; ++j)
      for (int k = 2; k <= 4; ++k) {
        wap[2][j][k] += 1e30;
        wap[22][j][k] += 1e30;
        source[22][j][k] = 1e30;
      }
    WaterTDMA();
    const double r = 1 + P / std::pow(1 - 0.1 * P, 5);
    for (int i = 2; i <= 22; ++i) {
      EXPECT_NEAR(f[i][3][3], exactAt(i), P == 2.0 ? 0.0055 : 0.0035) << i;
      EXPECT_NEAR(f[i][3][3], (std::pow(r, i - 2) - 1) / (std::pow(r, L) - 1), 1e-12) << i;
    }
    resetModelState();
  }
}

// Second-order upwinding reconstructs a linear field exactly at a face on
// unequal cells, the flux going either way (no diffusion).
TEST_F(CoefficientTest, SecondOrderUpwindIsExactForLinearFields) {
  const std::vector<double> x = {0, 0.1, 0.3, 0.4, 0.8, 0.9, 1.5, 1.6, 2.3};
  auto phi = [](double at) { return 2 + 3 * at; };
  for (double F : {1.5, -1.5}) {
    makeLine(x, 0.0, 0.0, true);
    const int face = 5;  // between cells 5 and 6, at x[4]
    for (int j = 2; j <= 4; ++j)
      for (int k = 2; k <= 4; ++k) flow1[face][j][k] = F;
    coeffe_SOU();
    const double atFace = F * phi(x[face - 1]);
    if (F > 0)
      EXPECT_NEAR(ae[6][3][3] * phi(cellCentre(x, 5)) + aee[6][3][3] * phi(cellCentre(x, 4)), atFace, 1e-13);
    else
      EXPECT_NEAR(aw[5][3][3] * phi(cellCentre(x, 6)) + aww[5][3][3] * phi(cellCentre(x, 7)), -atFace, 1e-13);
    resetModelState();
  }
}

// Uniform cells: Z = Y = 1.5, and each face writes one second neighbour, on
// its downstream cell.
TEST_F(CoefficientTest, SecondOrderUpwindOnUniformCells) {
  for (double F : {0.8, -0.8}) {
    makeGrid(7, 5, 5, true);
    uniformGeometry(1, 1, 1, 1.0);  // D = 1
    for (int i = 1; i <= 7; ++i)
      for (int j = 1; j <= 5; ++j)
        for (int k = 1; k <= 5; ++k) flow1[i][j][k] = F;
    coeffe_SOU();
    const double G = std::fabs(F);
    const double up = 1 + 2 * G, down = 1, second = -0.5 * G;
    EXPECT_DOUBLE_EQ(ae[4][3][3], F > 0 ? up : down);
    EXPECT_DOUBLE_EQ(aw[4][3][3], F > 0 ? down : up);
    EXPECT_DOUBLE_EQ(aee[4][3][3], F > 0 ? second : 0.0);
    EXPECT_DOUBLE_EQ(aww[4][3][3], F > 0 ? 0.0 : second);
    for (Slot s : {AS, AN, WAB, WAT}) EXPECT_DOUBLE_EQ(slotArray(s)[4][3][3], 1.0);
    for (Slot s : {ASS, ANN, ABB, ATT}) EXPECT_EQ(slotArray(s)[4][3][3], 0.0);
    resetModelState();
  }
}

// On stretched cells and a smooth bump carried by a strong flow, the error
// of second-order upwinding falls by at least 3.5 per grid doubling (3.8 and
// 3.9 here); that of the power law, plain upwinding at these cell Peclet
// numbers, by about 2 on the coarse grids (2.3).
TEST_F(CoefficientTest, SecondOrderUpwindConvergesAtSecondOrder) {
  const double gamma = 1e-3, F = 1.0;
  auto phi = [](double at) { return std::exp(-std::pow((at - 0.5) / 0.12, 2)); };
  auto dphi = [&](double at) { return -2 * (at - 0.5) / (0.12 * 0.12) * phi(at); };
  double sou40 = lineError(coeffe_SOU, stretchedNodes(40), gamma, F, phi, dphi);
  double sou80 = lineError(coeffe_SOU, stretchedNodes(80), gamma, F, phi, dphi);
  double sou160 = lineError(coeffe_SOU, stretchedNodes(160), gamma, F, phi, dphi);
  EXPECT_GE(sou40 / sou80, 3.5);
  EXPECT_GE(sou80 / sou160, 3.5);
  double pl40 = lineError(coeffe_flow, stretchedNodes(40), gamma, F, phi, dphi);
  double pl80 = lineError(coeffe_flow, stretchedNodes(80), gamma, F, phi, dphi);
  EXPECT_GT(pl40 / pl80, 1.6);
  EXPECT_LT(pl40 / pl80, 2.6);
  EXPECT_GT(pl40, 4 * sou40);
}

// Next to a wall the second neighbour behind it is folded into the first
// (the row sum stays) and the wall face itself carries nothing; second
// neighbours never reach beyond the grid box.
TEST_F(CoefficientTest, SecondOrderUpwindAtWallsAndBoundaries) {
  auto run = [&](bool wall) {
    makeGrid(8, 6, 6, true);
    uniformGeometry(1, 1, 1, 0.3);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> flux(-2, 2);
    for (int i = 1; i <= 8; ++i)
      for (int j = 1; j <= 6; ++j)
        for (int k = 1; k <= 6; ++k) {
          flow1[i][j][k] = i == 3 ? 0 : 1.0 + 0.1 * j;
          flow2[i][j][k] = flux(rng);
          flow3[i][j][k] = flux(rng);
        }
    if (wall)
      for (int j = 2; j <= 6; ++j)
        for (int k = 2; k <= 6; ++k) WallI[4][j][k] = 1;  // wall at line 3
    coeffe_SOU();
    Coefficients c;
    for (int i = 2; i <= 8; ++i)
      for (int j = 2; j <= 6; ++j)
        for (int k = 2; k <= 6; ++k)
          for (int s = 0; s < SlotCount; ++s) c[{s, i, j, k}] = slotArray(Slot(s))[i][j][k];
    resetModelState();
    return c;
  };
  auto open = run(false), walled = run(true);
  for (int j = 2; j <= 6; ++j)
    for (int k = 2; k <= 6; ++k) {
      EXPECT_EQ(get(walled, AE, 4, j, k), 0.0);
      EXPECT_EQ(get(walled, AEE, 5, j, k), 0.0);
      EXPECT_NE(get(open, AEE, 5, j, k), 0.0);
      EXPECT_NEAR(get(walled, AE, 5, j, k), get(open, AE, 5, j, k) + get(open, AEE, 5, j, k), 1e-14);
      for (int s = 0; s < SlotCount; ++s) {
        if (s != AE) {
          EXPECT_EQ(get(walled, s, 4, j, k), get(open, s, 4, j, k));
        }
        if (s != AE && s != AEE) {
          EXPECT_EQ(get(walled, s, 5, j, k), get(open, s, 5, j, k));
        }
      }
    }
  for (int i = 2; i <= 8; ++i)
    for (int j = 2; j <= 6; ++j)
      for (int k = 2; k <= 6; ++k) {
        if (i <= 3) {
          EXPECT_EQ(get(open, AEE, i, j, k), 0.0);
        }
        if (i >= 7) {
          EXPECT_EQ(get(open, AWW, i, j, k), 0.0);
        }
        if (j <= 3) {
          EXPECT_EQ(get(open, ASS, i, j, k), 0.0);
        }
        if (j >= 5) {
          EXPECT_EQ(get(open, ANN, i, j, k), 0.0);
        }
        if (k <= 3) {
          EXPECT_EQ(get(open, ABB, i, j, k), 0.0);
        }
        if (k >= 5) {
          EXPECT_EQ(get(open, ATT, i, j, k), 0.0);
        }
      }
}

// Without the second-neighbour arrays the scheme falls back to the power law.
TEST_F(CoefficientTest, SecondOrderUpwindWithoutItsArrays) {
  makeGrid(5, 5, 5);
  uniformGeometry(1, 1, 1, 1.0);
  flow1[3][3][3] = 2.0;
  Equation = 5;
  coeffe_SOU();
  EXPECT_NEAR(aw[3][3][3], std::pow(0.8, 5), 1e-15);
  EXPECT_NEAR(ae[4][3][3], std::pow(0.8, 5) + 2.0, 1e-15);
}

// A side block that continues the main block straight across a bank gives the
// same coefficients as the single block they make together: the side block's
// i runs along the single block's -j (right bank) or +j (left bank), and its
// j along +i (right) or -i (left). Geometry, viscosity and fluxes are random
// per cell and face, so every role of the joint faces is told apart.
TEST_F(CoefficientTest, JointsMatchTheEquivalentSingleBlock) {
  // Main block: sections 2..5, lines j 2..5; side block: sections 6..9.
  constexpr int Y = 5, Xm = 5, S = 4, Z = 4;
  for (bool left : {false, true})
    for (bool second : {false, true}) {
      SCOPED_TRACE(testing::Message() << (left ? "left" : "right") << " bank, second order " << second);
      auto scheme = second ? coeffe_SOU : coeffe_flow;
      ArtDiff = 0.1;
      StressDiff = 0.2;
      Equation = 1;
      // The single block: xnumber Xm, ynumber Y + S; the main block is its
      // rows j + S (right) or j (left).
      makeGrid(Xm, Y + S, Z, second);
      std::mt19937 rng(left * 2 + second);
      std::uniform_real_distribution<double> size(0.3, 1.0), flux(-1.5, 1.5);
      using Field = std::map<std::tuple<int, int, int>, double>;
      Field dx, dy, dz, g, ax, ay, az, nz, f1, f2, f3;
      for (int i = 0; i <= xnumber + 1; ++i)
        for (int j = 0; j <= ynumber + 1; ++j)
          for (int k = 0; k <= Z + 2; ++k) {
            dz[{i, j, k}] = m_dist_z[i][j][k] = size(rng);
            if (k > Z + 1) continue;
            dx[{i, j, k}] = m_dist_x[i][j][k] = size(rng);
            dy[{i, j, k}] = m_dist_y[i][j][k] = size(rng);
            g[{i, j, k}] = gama[i][j][k] = size(rng);
            ax[{i, j, k}] = m_ar_x[i][j][k] = size(rng);
            ay[{i, j, k}] = m_ar_y[i][j][k] = size(rng);
            az[{i, j, k}] = m_ar_z[i][j][k] = size(rng);
            nz[{i, j, k}] = m_vec_z[i][j][k][2] = size(rng);
            f2[{i, j, k}] = flow2[i][j][k] = flux(rng);
            f3[{i, j, k}] = flow3[i][j][k] = flux(rng);
            // The outflow face of the main block is the storage seam of the
            // two blocks, cut there: outflow only, so that it carries nothing.
            const bool mainRow = left ? j <= Y : j > S;
            f1[{i, j, k}] = flow1[i][j][k] = i == Xm && mainRow ? std::fabs(flux(rng)) : flux(rng);
          }
      scheme();
      Coefficients single;
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
          for (int k = 2; k <= Z; ++k)
            for (int s = 0; s < SlotCount; ++s)
              single[{s, i, j, k}] = s <= WAT || second ? slotArray(Slot(s))[i][j][k] : 0.0;
      resetModelState();

      // Main block and side block, filled from the single block.
      makeGrid(Xm + S, Y, Z, second);
      MBNo = 1;
      MBSkjot[1] = Xm;
      MBStart[1] = left ? -2 : 2;
      for (int js = 2; js <= Y; ++js) {
        const int m = left ? Y + 2 - js : js;
        Pi1MultiBlock[Xm + 1][js][0] = m;
        Pi1MultiBlock[Xm + 1][js][1] = left ? Y : 2;
        Pi1MultiBlock[Xm + 1][js][2] = left ? Y - 1 : 3;
        int** bank = left ? Pj2MultiBlock : Pj1MultiBlock;
        bank[m][0] = Xm + 1;
        bank[m][1] = js;
      }
      // Side cell (Xm + 1 + t, js) lies at (js, S + 1 - t) or (Y + 2 - js, Y + 1 + t).
      auto place = [&](int i, int j) -> std::pair<int, int> {
        if (i <= Xm) return {i, left ? j : j + S};
        const int t = i - Xm - 1;
        return left ? std::pair{Y + 2 - j, Y + 1 + t} : std::pair{j, S + 1 - t};
      };
      for (int k = 0; k <= Z + 2; ++k) {
        for (int i = 1; i <= xnumber; ++i)
          for (int j = 1; j <= Y; ++j) {
            const bool side = i > Xm;
            const auto [ci, cj] = place(std::max(i, side ? Xm + 1 : 2), std::max(j, 2));
            if (i >= 2 && j >= 2) {  // the cell
              m_dist_z[i][j][k] = dz[{ci, cj, k}];
              if (k > Z + 1) continue;
              m_dist_x[i][j][k] = side ? dy[{ci, cj, k}] : dx[{ci, cj, k}];
              m_dist_y[i][j][k] = side ? dx[{ci, cj, k}] : dy[{ci, cj, k}];
              gama[i][j][k] = g[{ci, cj, k}];
              m_ar_z[i][j][k] = az[{ci, cj, k}];
              m_vec_z[i][j][k][2] = nz[{ci, cj, k}];
              flow3[i][j][k] = f3[{ci, cj, k}];
            }
            if (k > Z + 1) continue;
            if (!side) {
              // Faces at line i (j >= 2) and at line j (i >= 2) of the main block.
              if (j >= 2) {
                const int fj = place(std::max(i, 2), j).second;
                m_ar_x[i][j][k] = ax[{i, fj, k}];
                flow1[i][j][k] = f1[{i, fj, k}];
              }
              if (i >= 2) {
                const int fj = left ? j : j + S;
                m_ar_y[i][j][k] = ay[{i, fj, k}];
                flow2[i][j][k] = f2[{i, fj, k}];
              }
            } else if (j >= 2) {
              // The side block's face at line i, between t and t + 1, lies
              // across j in the single block; its faces at line j across i.
              const int t = i - Xm - 1;
              const int line = left ? Y + 1 + t : S - t;
              const int ci2 = left ? Y + 2 - j : j;
              m_ar_x[i][j][k] = ay[{ci2, line, k}];
              flow1[i][j][k] = left ? f2[{ci2, line, k}] : -f2[{ci2, line, k}];
            }
            if (side) {
              const int t = i - Xm - 1;
              const int row = left ? Y + 1 + t : S + 1 - t;
              const int line = left ? Y + 1 - j : j;
              m_ar_y[i][j][k] = ax[{line, row, k}];
              flow2[i][j][k] = left ? -f1[{line, row, k}] : f1[{line, row, k}];
            }
          }
        for (int j = 2; j <= Y; ++j) flow1[Xm][j][k] = 0;  // the seam
      }
      scheme();
      const Slot asRight[SlotCount] = {AN, AS, AE, AW, WAB, WAT, ANN, ASS, AEE, AWW, ABB, ATT};
      const Slot asLeft[SlotCount] = {AS, AN, AW, AE, WAB, WAT, ASS, ANN, AWW, AEE, ABB, ATT};
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= Y; ++j)
          for (int k = 2; k <= Z; ++k)
            for (int s = 0; s < (second ? SlotCount : WAT + 1); ++s) {
              const bool side = i > Xm;
              const auto [ci, cj] = place(i, j);
              const Slot q = !side ? Slot(s) : (left ? asLeft[s] : asRight[s]);
              EXPECT_NEAR(slotArray(Slot(s))[i][j][k], get(single, q, ci, cj, k), 1e-12)
                  << "slot " << s << " of (" << i << "," << j << "," << k << ")";
            }
      resetModelState();
      MBNo = 0;
    }
}
