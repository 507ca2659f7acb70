// The solvers' loops over the grid, shared out among the solver's threads.
//
// A loop is split into whole planes (one value of its outer index each), in
// contiguous blocks of planes per thread. The body of plane i writes only what
// no other plane writes and reads nothing another plane writes in the same
// loop, so every value is the one the serial loop gives, for any thread count.
// Sums are taken per plane and then over the planes in order, in one fixed
// order whatever the thread count.
#pragma once

#include <vector>

#include "model/grid.h"
#include "model/solverthreads.h"

// The grid's inner cells, over which the solvers' loops run.
inline double innerCells() { return static_cast<double>(xnumber - 1) * (ynumber - 1) * (znumber - 1); }

// The team of a loop over the grid's inner cells (solverTeam).
inline int planeLoopThreads() { return solverTeam(innerCells()); }

// body(i) for i = first..last.
template <class Body>
void forEachPlane(int first, int last, const Body& body) {
  const int threads = planeLoopThreads();
  if (threads == 1) {
    for (int i = first; i <= last; ++i) body(i);
    return;
  }
#pragma omp parallel for schedule(static) num_threads(threads)
  for (int i = first; i <= last; ++i) body(i);
}

// The sum over i = first..last of planeSum(i), added in the order of i.
template <class PlaneSum>
double sumOverPlanes(int first, int last, const PlaneSum& planeSum) {
  if (last < first) return 0.0;
  // One buffer per calling thread, grown to the largest grid seen: the
  // solvers' loops allocate nothing once it has its size.
  thread_local std::vector<double> partial;
  if (partial.size() < static_cast<std::size_t>(last - first + 1)) partial.resize(last - first + 1);
  double* p = partial.data();
  forEachPlane(first, last, [&](int i) { p[i - first] = planeSum(i); });
  double total = 0.0;
  for (int i = first; i <= last; ++i) total += p[i - first];
  return total;
}
