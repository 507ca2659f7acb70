/*
 * Sets up small linear systems with a known answer on the program's global arrays, so a solver's
 * result can be checked cell by cell. A grid is allocated first, then optionally given side-block
 * links, and only then filled with random coefficients and a source derived from the chosen
 * solution. After a solve, the field f is compared with that solution, or its remaining residual
 * is summed. Source and residual share one neighbour lookup, written from the joint geometry
 * instead of the link tables.
 */
#include "flow/flow_fixture.h"

#include <cmath>

#include "model/kyalloc.h"
#include "model/settings.h"
#include "model/tables.h"

double*** slotArray(Slot s) {
  switch (s) {
    case AE: return ae;
    case AW: return aw;
    case AS: return as;
    case AN: return an;
    case WAB: return wab;
    case WAT: return wat;
    case AEE: return aee;
    case AWW: return aww;
    case ASS: return ass;
    case ANN: return ann;
    case ABB: return abb;
    case ATT: return att;
    default: return nullptr;
  }
}

namespace {
// Indexed by Slot, so the rows must stay in enum order. AE looks towards lower i and AW towards
// higher i; the second six rows reach two cells away.
constexpr int Offsets[SlotCount][3] = {{-1, 0, 0}, {1, 0, 0},  {0, -1, 0}, {0, 1, 0},  {0, 0, -1}, {0, 0, 1},
                                       {-2, 0, 0}, {2, 0, 0},  {0, -2, 0}, {0, 2, 0},  {0, 0, -2}, {0, 0, 2}};

// Runs before and after each test because these are globals that would otherwise carry over into
// the next one.
void resetSettings() {
  for (int e = 0; e < 7; ++e) {
    sou[e] = 0;
    MaxResidual[e] = 0;
    NormResidual[e] = 0;
  }
  SedimentScheme = 0;
  simple = 'Y';
  RelaxRhieChow = 0;
  StressDiff = ArtDiff = 0;
  Equation = 1;
  GaussIter = 10;
  MBNo = 0;
  for (int b = 0; b < 10; ++b) MBSkjot[b] = MBStart[b] = 0;
  IONo = 0;
}
}  // namespace

void FlowTest::SetUp() {
  CaseFolderTest::SetUp();
  resetSettings();
}

void FlowTest::TearDown() {
  resetSettings();
  CaseFolderTest::TearDown();
}

void FlowTest::makeGrid(int x, int y, int z, bool secondArrays) {
  xnumber = x;
  ynumber = y;
  znumber = z;
  SedimentScheme = secondArrays ? 1 : 0;  // creates the second-neighbour arrays without a flow scheme
  ASSERT_EQ(kyalloc(), 0);
  SedimentScheme = 0;
  f = fPressureCorrection;
  // Indices run from 0 to x + 2, since a second neighbour of the last inner cell lies two cells
  // beyond it.
  exact.assign(static_cast<std::size_t>(x + 3) * (y + 3) * (z + 3), 0.0);
}

// Distances are half cell sizes, so dx = 2 stores 1. Only the unit component of each vector is
// written; the others keep their values.
void FlowTest::uniformGeometry(double dx, double dy, double dz, double gamma) {
  for (int i = 0; i <= xnumber + 1; ++i)
    for (int j = 0; j <= ynumber + 1; ++j) {
      m_vec_x[i][j][0] = 1;
      m_vec_y[i][j][1] = 1;
      m_armap[i][j] = dx * dy;
      for (int k = 0; k <= znumber + 1; ++k) {
        m_dist_x[i][j][k] = dx / 2;
        m_dist_y[i][j][k] = dy / 2;
        m_dist_z[i][j][k] = dz / 2;
        m_ar_x[i][j][k] = dy * dz;
        m_ar_y[i][j][k] = dx * dz;
        m_ar_z[i][j][k] = dx * dy;
        m_vec_z[i][j][k][2] = 1;
        gama[i][j][k] = gamma;
      }
      m_dist_z[i][j][znumber + 2] = dz / 2;
    }
}

// Side block 1 starts at section 11 on the right bank, block 2 at section 15 on the left. With j =
// 2..5, right runs 3..6 while left runs backwards, 7..4. The literals 5 and 4 are the bank row and
// the row inside it, so they depend on ynumber being 5.
void FlowTest::makeTwoSideBlocks(bool secondArrays) {
  makeGrid(18, 5, 4, secondArrays);
  MBNo = 2;
  MBSkjot[1] = 10;
  MBStart[1] = 3;
  MBSkjot[2] = 14;
  MBStart[2] = -4;
  for (int j = 2; j <= 5; ++j) {
    const int right = j + 1, left = 9 - j;
    Pi1MultiBlock[11][j][0] = right;
    Pi1MultiBlock[11][j][1] = 2;
    Pi1MultiBlock[11][j][2] = 3;
    Pj1MultiBlock[right][0] = 11;
    Pj1MultiBlock[right][1] = j;
    Pi1MultiBlock[15][j][0] = left;
    Pi1MultiBlock[15][j][1] = 5;
    Pi1MultiBlock[15][j][2] = 4;
    Pj2MultiBlock[left][0] = 15;
    Pj2MultiBlock[left][1] = j;
  }
}

// Any nonzero MBNo is taken to mean the two-block layout.
Cell FlowTest::neighbour(Cell c, Slot s) const {
  Cell n{c.i + Offsets[s][0], c.j + Offsets[s][1], c.k + Offsets[s][2]};
  if (MBNo == 0) return n;
  // The layout of makeTwoSideBlocks, from the geometry of the joints.
  const int Y = ynumber;
  if (c.i == 11 && s == AE) return {c.j + 1, 2, c.k};
  if (c.i == 11 && s == AEE) return {c.j + 1, 3, c.k};
  // One step from section 12 reaches 11, and the second crosses the joint, so this lands in the
  // bank row.
  if (c.i == 12 && s == AEE) return {c.j + 1, 2, c.k};
  if (c.i == 15 && s == AE) return {9 - c.j, Y, c.k};
  if (c.i == 15 && s == AEE) return {9 - c.j, Y - 1, c.k};
  if (c.i == 16 && s == AEE) return {9 - c.j, Y, c.k};
  // Must mirror the side-block cases: (11, 4) looks through AE to (5, 2), and (5, 2) looks back
  // through AS to (11, 4).
  if (c.i >= 3 && c.i <= 6) {  // right bank joined to side lines i-1
    if (c.j == 2 && s == AS) return {11, c.i - 1, c.k};
    if (c.j == 2 && s == ASS) return {12, c.i - 1, c.k};
    if (c.j == 3 && s == ASS) return {11, c.i - 1, c.k};
  }
  if (c.i >= 4 && c.i <= 7) {  // left bank joined to side lines 9-i
    if (c.j == Y && s == AN) return {15, 9 - c.i, c.k};
    if (c.j == Y && s == ANN) return {16, 9 - c.i, c.k};
    if (c.j == Y - 1 && s == ANN) return {15, 9 - c.i, c.k};
  }
  return n;
}

// Sections last and last + 1 are adjacent in index but not in space, so links towards higher i are
// cut here. With last = 10, AW is cut at 10 and AWW at 9 and 10. The opposite direction is
// redirected by neighbour instead.
bool FlowTest::crossesSeam(Cell c, Slot s) const {
  if (MBNo == 0) return false;
  for (int b = 1; b <= MBNo; ++b) {
    const int last = MBSkjot[b];
    if (s == AW && c.i == last) return true;
    if (s == AWW && (c.i == last || c.i == last - 1)) return true;
  }
  return false;
}

void FlowTest::manufacturedSystem(unsigned seed, bool second, double dominance) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> positive(0.2, 1.0), anySign(-0.3, 0.3), value(-1.0, 1.0);
  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j <= ynumber + 2; ++j)
      for (int k = 0; k <= znumber + 2; ++k) exactAt(i, j, k) = value(rng);
  const int slots = second ? SlotCount : WAT + 1;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        double sum = 0;
        for (int s = 0; s < slots; ++s) {
          double a = s <= WAT ? positive(rng) : anySign(rng);
          // Zeroed after the draw, which keeps the random sequence independent of the seams, and
          // before the sum, so wap excludes it.
          if (crossesSeam({i, j, k}, Slot(s))) a = 0;
          slotArray(Slot(s))[i][j][k] = a;
          sum += std::fabs(a);
        }
        // The sum uses absolute values because second-neighbour coefficients can be negative;
        // dominance above 1 makes the matrix strictly diagonally dominant.
        wap[i][j][k] = dominance * sum;
      }
  matchSource(second);
  for (int i = 0; i <= xnumber + 2; ++i)
    for (int j = 0; j <= ynumber + 2; ++j)
      for (int k = 0; k <= znumber + 2; ++k) {
        const bool inner = i >= 2 && i <= xnumber && j >= 2 && j <= ynumber && k >= 2 && k <= znumber;
        // Outer cells hold the exact values that the source assumes, while inner cells start from
        // zero.
        f[i][j][k] = inner ? 0.0 : exactAt(i, j, k);
      }
}

// Call again after changing coefficients or wap, otherwise exact no longer solves the system.
void FlowTest::matchSource(bool second) {
  const int slots = second ? SlotCount : WAT + 1;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        double s = wap[i][j][k] * exactAt(i, j, k);
        for (int q = 0; q < slots; ++q) {
          const Cell n = neighbour({i, j, k}, Slot(q));
          s -= slotArray(Slot(q))[i][j][k] * exactAt(n.i, n.j, n.k);
        }
        source[i][j][k] = s;
      }
}

double FlowTest::maxError() const {
  double e = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) e = std::max(e, std::fabs(f[i][j][k] - exactAt(i, j, k)));
  return e;
}

// Absolute values stop residuals of opposite sign from cancelling between cells.
double FlowTest::imbalance(bool second) const {
  const int slots = second ? SlotCount : WAT + 1;
  double total = 0;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        double s = source[i][j][k] - wap[i][j][k] * f[i][j][k];
        for (int q = 0; q < slots; ++q) {
          const Cell n = neighbour({i, j, k}, Slot(q));
          s += slotArray(Slot(q))[i][j][k] * f[n.i][n.j][n.k];
        }
        total += std::fabs(s);
      }
  return total;
}

void setCoefficients(std::initializer_list<Slot> slots, double value) {
  for (Slot s : slots)
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j)
        for (int k = 2; k <= znumber; ++k) slotArray(s)[i][j][k] = value;
}

// Uses the signed sum, so with extra = 0 a constant field balances a zero source. Six coefficients
// of 1 with extra = 0.5 give 6.5.
void centreFromSum(bool second, double extra) {
  const int slots = second ? SlotCount : WAT + 1;
  for (int i = 2; i <= xnumber; ++i)
    for (int j = 2; j <= ynumber; ++j)
      for (int k = 2; k <= znumber; ++k) {
        double s = extra;
        for (int q = 0; q < slots; ++q) s += slotArray(Slot(q))[i][j][k];
        wap[i][j][k] = s;
      }
}
