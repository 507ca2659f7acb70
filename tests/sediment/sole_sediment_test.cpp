// Sediment solvers on systems with a known solution, and the cells they take
// across side-block joints.
#include <cmath>
#include <random>

#include "model/coefficients.h"
#include "model/sediment.h"
#include "sediment/sediment_fixture.h"
#include "sediment/sole_sediment.h"

namespace {

class SedimentSolverTest : public SedimentTest {
 protected:
  // Random positive neighbour coefficients (second neighbours of either
  // sign when second), ap = 1.5 x the sum of their magnitudes, the source
  // matching the solution exact(i, j, k), which conc[1] holds everywhere
  // but in the solved cells (0 there).
  void manufactured(bool second, unsigned seed) {
    SedimentScheme = second ? 1 : 0;
    makeGrid(6, 5, 6, 1);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0.1, 1.0), any(-0.1, 0.1);
    auto exact = [](int i, int j, int k) { return std::sin(0.7 * i + 0.3 * j) + 0.1 * k; };
    double*** c = conc[1];
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) c[i][j][k] = exact(i, j, k);
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 3; k <= znumber; ++k) {
          double* first[] = {&ae[i][j][k], &aw[i][j][k], &as[i][j][k], &an[i][j][k], &ab[1][i][j][k], &at[1][i][j][k]};
          double sum = 0;
          for (double* a : first) sum += *a = pos(rng);
          if (second) {
            double* far[] = {&aee[i][j][k], &aww[i][j][k], &ass[i][j][k],
                             &ann[i][j][k], &cabb[1][i][j][k], &catt[1][i][j][k]};
            for (double* a : far) sum += std::fabs(*a = any(rng));
          }
          ap[1][i][j][k] = 1.5 * sum;
          double s = ae[i][j][k] * exact(i - 1, j, k) + aw[i][j][k] * exact(i + 1, j, k) +
                     as[i][j][k] * exact(i, j - 1, k) + an[i][j][k] * exact(i, j + 1, k) +
                     ab[1][i][j][k] * exact(i, j, k - 1) + at[1][i][j][k] * exact(i, j, k + 1);
          if (second)
            s += aee[i][j][k] * exact(i - 2, j, k) + aww[i][j][k] * exact(i + 2, j, k) +
                 ass[i][j][k] * exact(i, j - 2, k) + ann[i][j][k] * exact(i, j + 2, k) +
                 cabb[1][i][j][k] * exact(i, j, k - 2) + catt[1][i][j][k] * exact(i, j, k + 2);
          source[i][j][k] = ap[1][i][j][k] * exact(i, j, k) - s;
          error0 = std::max(error0, std::fabs(exact(i, j, k)));
          c[i][j][k] = 0.0;
        }
    solution = exact;
    indexl = 1;
  }
  double maxError() const {
    double e = 0;
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 3; k <= znumber; ++k) e = std::max(e, std::fabs(conc[1][i][j][k] - solution(i, j, k)));
    return e;
  }
  double (*solution)(int, int, int) = nullptr;
  double error0 = 0;
};

struct Form {
  const char* name;
  bool second, sideBlocks, lines;
};

// Every form converges to the solution of the system: point passes of the
// power law (single block, and the zigzag with side blocks), of the twelve
// neighbours, and line solves.
TEST_F(SedimentSolverTest, EveryFormSolvesAKnownSystem) {
  const Form forms[] = {{"point", false, false, false},       {"point_zigzag", false, true, false},
                        {"point_second", true, false, false}, {"point_second_blocks", true, true, false},
                        {"lines", false, false, true},        {"lines_blocks", false, true, true}};
  for (const Form& f : forms) {
    SCOPED_TRACE(f.name);
    manufactured(f.second, 3);
    MBNo = f.sideBlocks ? 1 : 0;  // no link in the tables: plain neighbours
    for (int n = 0; n < 60; ++n) f.lines ? sole_tdma() : sole_gauseid();
    EXPECT_LT(maxError(), 1e-10 * error0);
    resetModelState();
  }
}

// Single block, power law: the cells of a blocked-out box are reset to 0,
// and with their centre coefficient raised by 1e30 they stay there.
TEST_F(SedimentSolverTest, BlockedBoxStaysEmpty) {
  manufactured(false, 5);
  OutBlockNo = 1;
  OutBlock[1] = {0, 3, 4, 3, 3, 3, 5};
  for (int i = 3; i <= 4; ++i)
    for (int k = 3; k <= 5; ++k) {
      ap[1][i][3][k] += 1e30;
      conc[1][i][3][k] = 7.0;
    }
  for (int n = 0; n < 5; ++n) sole_gauseid();
  for (int i = 3; i <= 4; ++i)
    for (int k = 3; k <= 5; ++k) EXPECT_LT(std::fabs(conc[1][i][3][k]), 1e-25);
  OutBlockNo = 0;
}

// Across joints each form takes the linked cells. Every cell holds its own
// value; only the probe cell has an equation, c = the one neighbour whose
// coefficient is 1, so one pass shows which cell that neighbour is.
struct Probe {
  const char* name;
  bool second;
  int i, j;
  double*** (*slot)();
  int ei, ej;  // the cell it must take
};

double*** slotAs() { return as; }
double*** slotAss() { return ass; }
double*** slotAe() { return ae; }
double*** slotAee() { return aee; }
double*** slotAnn() { return ann; }

TEST_F(SedimentSolverTest, JointNeighbours) {
  // Section 4 is joined at its right bank to side-block cell (7, 3); the
  // first section of a side block, 8, takes the cells (3, 2) and (3, 3) of
  // main-block section 3 as i-1 and i-2; the left bank of section 5 is
  // joined to (9, 4).
  const Probe probes[] = {
      {"right_bank_j-1", false, 4, 2, slotAs, 7, 3},       {"right_bank_j-1_second", true, 4, 2, slotAs, 7, 3},
      {"right_bank_j-2_second", true, 4, 2, slotAss, 8, 3}, {"one_in_from_bank_j-2", true, 4, 3, slotAss, 4, 1},
      {"side_block_i-1", false, 8, 3, slotAe, 3, 2},        {"side_block_i-2_second", true, 8, 3, slotAee, 3, 3},
      {"section_after_i-2_second", true, 9, 3, slotAee, 7, 3}, {"left_bank_j+2_second", true, 5, 5, slotAnn, 10, 4},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(p.name);
    SedimentScheme = p.second ? 1 : 0;
    makeGrid(10, 5, 5, 1);
    MBNo = 1;
    Pj1MultiBlock[4][0] = 7;
    Pj1MultiBlock[4][1] = 3;
    Pj2MultiBlock[5][0] = 9;
    Pj2MultiBlock[5][1] = 4;
    for (int j = 2; j <= ynumber; ++j) {
      Pi1MultiBlock[8][j][0] = 3;
      Pi1MultiBlock[8][j][1] = 2;
      Pi1MultiBlock[8][j][2] = 3;
    }
    double*** c = conc[1];
    for (int i = 0; i <= xnumber + 2; ++i)
      for (int j = 0; j <= ynumber + 2; ++j)
        for (int k = 0; k <= znumber + 2; ++k) c[i][j][k] = 100.0 * i + j + 0.01 * k;
    const int k = 3;
    p.slot()[p.i][p.j][k] = 1.0;
    ap[1][p.i][p.j][k] = 1.0;
    indexl = 1;
    sole_gauseid();
    EXPECT_DOUBLE_EQ(c[p.i][p.j][k], 100.0 * p.ei + p.ej + 0.01 * k);
    resetModelState();
  }
}

}  // namespace
