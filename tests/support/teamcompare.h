// One field of the grid (every cell, the boundary layers included) copied out
// bit for bit, and a solver's results compared over the solver team sizes.
#pragma once

#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "flow/ColumnWavefront.h"
#include "flow/TeamWatch.h"
#include "model/grid.h"
#include "model/solverthreads.h"

namespace test {

inline std::size_t fieldSize() {
  return std::size_t(xnumber + 3) * (ynumber + 3) * (znumber + 3);
}

inline std::vector<double> copyField(double ***a) {
  return std::vector<double>(a[0][0], a[0][0] + fieldSize());
}

inline void setField(double ***a, const std::vector<double> &v) {
  std::memcpy(a[0][0], v.data(), v.size() * sizeof(double));
}

inline bool sameBits(const std::vector<double> &a,
                     const std::vector<double> &b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Solves the field `a` from its present values with 1, 2, 3 and 8 threads,
// the teams' wavefronts split as the grid's shape chooses, in bands of rows
// and in bands of sections; every result must be the one-thread result, bit
// for bit. The field is left at its start values, the team at KVORA_THREADS;
// the one-thread result is returned. The team watch is off meanwhile: each
// team is the one asked for.
inline std::vector<double>
sameWithEveryTeam(double ***a, const std::function<void()> &solve) {
  const std::vector<double> start = copyField(a);
  teamwatch::setEnabled(false);  // every team as given, however busy the machine
  setSolverThreads(1);
  solve();
  const std::vector<double> serial = copyField(a);
  using Split = ColumnWavefront::Split;
  for (Split split : {Split::Chosen, Split::Rows, Split::Sections}) {
    ColumnWavefront::setSplit(split);
    for (int threads : {2, 3, 8}) {
      setField(a, start);
      setSolverThreads(threads);
      solve();
      EXPECT_TRUE(sameBits(copyField(a), serial))
          << threads << " threads, split " << int(split);
    }
  }
  ColumnWavefront::setSplit(Split::Chosen);
  setSolverThreads(0);
  teamwatch::setEnabled(true);
  setField(a, start);
  return serial;
}

} // namespace test
