// Point Gauss-Seidel sweeps.
//
// Each cell takes the value that satisfies its own equation with the current
// values of its neighbours, new ones included. The sweep order is part of the
// result and is kept exactly: forward i, j, k rising, backward all falling.
#include "flow/WaterGaussSeidel.h"

#include "flow/EquationSystem.h"
#include "flow/SolverKernels.h"
#include "model/settings.h"

namespace {

template <bool Second, bool Forward> void sweepColumn(int i, int j, bool linked) {
  gaussSeidelColumn<Second, Forward>(f[i][j], neighbourRows(f, i, j, linked), coefficientRows(i, j, Second), 2,
                                     znumber, [](double centre) { return isFrozenCell(centre); });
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
