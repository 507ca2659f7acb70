// Point Gauss-Seidel sweeps.
//
// Each cell takes the value that satisfies its own equation with the current
// values of its neighbours, new ones included. The sweep order is part of the
// result and is kept exactly: forward i, j, k rising, backward all falling.
// Within a column the terms are summed in a fixed order with the term of the
// cell just updated (k-1 forward, k+1 backward) added last, so that the
// independent part of each update overlaps the one before it.
#include "flow/WaterGaussSeidel.h"

#include "flow/EquationSystem.h"
#include "model/settings.h"

namespace {

// The sum of the terms of cell k other than its k-1 and k+1 neighbours.
template <bool Second>
inline double sideTerms(const CoefficientRows& c, const NeighbourRows& n, const double* fc, int k) {
  double s = c.ae[k] * n.im[k] + c.aw[k] * n.ip[k] + c.as[k] * n.jm[k] + c.an[k] * n.jp[k];
  if constexpr (Second) s += secondNeighbourSum(c, n, fc, k);
  return s;
}

template <bool Second, bool Forward> void sweepColumn(int i, int j, bool linked) {
  double* fc = f[i][j];
  const NeighbourRows n = neighbourRows(f, i, j, linked);
  const CoefficientRows c = coefficientRows(i, j, Second);
  const int z = znumber;
  // The value just updated is carried in a register, so that the chain from
  // one cell to the next is the arithmetic alone.
  if constexpr (Forward) {
    double below = fc[1];
    for (int k = 2; k <= z; ++k) {
      const double w = c.wap[k];
      if (isFrozenCell(w)) {
        below = fc[k];
        continue;
      }
      const double s = sideTerms<Second>(c, n, fc, k) + c.wat[k] * fc[k + 1] + c.source[k];
      below = fc[k] = (s + c.wab[k] * below) / w;
    }
  } else {
    double above = fc[z + 1];
    for (int k = z; k >= 2; --k) {
      const double w = c.wap[k];
      if (isFrozenCell(w)) {
        above = fc[k];
        continue;
      }
      const double s = sideTerms<Second>(c, n, fc, k) + c.wab[k] * fc[k - 1] + c.source[k];
      above = fc[k] = (s + c.wat[k] * above) / w;
    }
  }
}

// Columns next to a joint: a side block's first two sections and the bank
// columns within two cells of a joined bank.
bool isJointColumn(int i, int j) {
  return Pi1MultiBlock[i][j][0] != 0 || Pi1MultiBlock[i - 1][j][0] != 0 || (j <= 3 && Pj1MultiBlock[i][0] != 0) ||
         (j >= ynumber - 1 && Pj2MultiBlock[i][0] != 0);
}

template <bool Second> void symmetricPasses(int passes, bool jointSweep) {
  const bool linked = MBNo != 0;
  for (int pass = 0; pass < passes; ++pass) {
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) sweepColumn<Second, true>(i, j, linked);
    if (jointSweep)
      for (int i = 2; i <= xnumber; ++i)
        for (int j = 2; j <= ynumber; ++j)
          if (isJointColumn(i, j)) sweepColumn<Second, true>(i, j, linked);
    for (int i = xnumber; i >= 2; --i)
      for (int j = ynumber; j >= 2; --j) sweepColumn<Second, false>(i, j, linked);
  }
}

}  // namespace

void WaterGaussSeidel() {
  touchLog();
  symmetricPasses<false>(GaussIter, false);
}

void WaterGaussSOU() {
  touchLog();
  // The stencil follows the equation's scheme; a six-neighbour equation never
  // picks up second-neighbour coefficients left by another one.
  const bool jointSweep = MBNo != 0;
  if (secondOrderScheme(Equation))
    symmetricPasses<true>(19, jointSweep);
  else
    symmetricPasses<false>(19, jointSweep);
}
