// Point Gauss-Seidel sweeps.
//
// Each cell takes the value that satisfies its own equation with the current
// values of its neighbours, new ones included. The sweep order is part of the
// result and is kept exactly: forward i, j, k rising, backward all falling.
// The team of threads sweeps it as a pipelined wavefront with the same values.
#include "flow/WaterGaussSeidel.h"

#include "flow/ColumnWavefront.h"
#include "flow/EquationSystem.h"
#include "flow/SolverKernels.h"
#include "model/settings.h"

namespace {

// Updates the columns from..to in sweep order: along J the columns (fixed,
// from)..(fixed, to) of section `fixed`, along I (the bands of sections of a
// team; no side blocks) the columns (from, fixed)..(to, fixed) of row
// `fixed`, a few side by side.
// When a band is narrower than a section (a team of threads in bands of
// rows), the rows of a section are short runs far apart; falling through
// memory (the backward sweep) the hardware prefetchers follow them badly.
// With fetchAhead, while a column is updated, the rows of the same column in
// the section the band sweeps next are asked for. (Rising, the prefetchers
// keep up by themselves: asking for the rows there too was measured a few
// per cent slower.)
template <bool Second, bool Forward, Along A = Along::J>
void sweepColumns(int fixed, int from, int to, bool linked, bool fetchAhead) {
  auto rows = [&](int m, double*& fc, NeighbourRows& n, CoefficientRows& c) {
    const int i = A == Along::J ? fixed : m, j = A == Along::J ? m : fixed;
    fc = f[i][j];
    n = neighbourRows(f, i, j, linked);
    c = coefficientRows(i, j, Second);
  };
  auto frozen = [](double centre) { return isFrozenCell(centre); };
  if constexpr (A == Along::I) {
    gaussSeidelRows<Second, Forward, A>(from, to, 2, znumber, rows, frozen);
  } else {
    const int next = Forward ? fixed + 1 : fixed - 1;
    if (!fetchAhead || next < 2 || next > xnumber) {
      gaussSeidelRows<Second, Forward>(from, to, 2, znumber, rows, frozen);
      return;
    }
    double*** const coefficients[] = {wap, ae, aw, as, an, wab, wat, source};
    double*** const second[] = {aee, aww, ass, ann, abb, att};
    const int beyond = Forward ? next + 1 : next - 1;  // the i-neighbour of the next section not read yet
    gaussSeidelRows<Second, Forward>(from, to, 2, znumber, rows, frozen, [&](int j) {
      for (double*** a : coefficients) prefetchRow(a[next][j], 1, znumber + 1);
      if constexpr (Second)
        for (double*** a : second) prefetchRow(a[next][j], 1, znumber + 1);
      prefetchRow(f[beyond][j], 0, znumber + 2);
    });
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
  ColumnWavefront wave(linked);
  wave.onTeam([&](int thread) {
    const bool fetchAhead = wave.bands() > 1;  // for the backward sweep
    for (int pass = 0; pass < passes; ++pass) {
      wave.sweep(
          true, thread, [&](int i, int from, int to) { sweepColumns<Second, true>(i, from, to, linked, false); },
          [](int j, int from, int to) { sweepColumns<Second, true, Along::I>(j, from, to, false, false); });
      if (jointSweep) {
        // Few columns, each after the last in the serial order: one thread.
#pragma omp single
        for (int i = 2; i <= xnumber; ++i)
          for (int j = 2; j <= ynumber; ++j)
            if (isJointColumn(i, j)) sweepColumns<Second, true>(i, j, j, linked, false);
      }
      wave.sweep(
          false, thread,
          [&](int i, int from, int to) { sweepColumns<Second, false>(i, from, to, linked, fetchAhead); },
          [](int j, int from, int to) { sweepColumns<Second, false, Along::I>(j, from, to, false, false); });
    }
  });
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
