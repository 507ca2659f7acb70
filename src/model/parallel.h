// The solvers' loops over the grid, shared out among the solver's threads.
//
// A loop is split into whole planes (one value of its outer index each), in
// contiguous blocks of planes per thread. The body of plane i writes only what
// no other plane writes and reads nothing another plane writes in the same
// loop, so every value is the one the serial loop gives, for any thread count.
// Sums are taken per plane and then over the planes in order, in one fixed
// order whatever the thread count. Every loop reports to the team watch, so
// that a team whose threads lose their cores to other work is made smaller.
#pragma once

#include <omp.h>

#include <vector>

#include "flow/TeamWatch.h"
#include "model/grid.h"
#include "model/solverthreads.h"

// The grid's inner cells, over which the solvers' loops run.
inline double innerCells() { return static_cast<double>(xnumber - 1) * (ynumber - 1) * (znumber - 1); }

// body(i) for i = first..last.
template <class Body>
void forEachPlane(int first, int last, const Body& body) {
  const double cells = innerCells();
  const int threads = solverTeam(cells);
  if (threads == 1) {
    teamwatch::regionStarts(1, cells);
    for (int i = first; i <= last; ++i) body(i);
    teamwatch::regionDone(1);
    return;
  }
  int team = threads;
  teamwatch::regionStarts(threads, cells);
#pragma omp parallel num_threads(threads)
  {
    const teamwatch::Share share(omp_get_thread_num());
    if (omp_get_thread_num() == 0) team = omp_get_num_threads();
#pragma omp for schedule(static) nowait
    for (int i = first; i <= last; ++i) body(i);
  }
  teamwatch::regionDone(team);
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
