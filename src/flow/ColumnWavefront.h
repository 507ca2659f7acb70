// Point Gauss-Seidel sweeps on a team of threads with the values of the
// serial sweep.
//
// A forward sweep updates the columns (i, j) section by section, i rising,
// and within a section j rising; a backward sweep runs all falling. A column
// reads its neighbour columns: those before it in the sweep with their new
// values, those after it with their old ones. The team splits the rows j into
// one band per thread; a thread sweeps its band section after section and
// starts section i only when the band before it (in the sweep's j order) has
// finished section i. So every column sees exactly the values the serial
// sweep gives it: a pipelined wavefront. The joints of side blocks (stored
// behind the main block) link columns of other sections and bands; the waits
// that those links need are planned from the link tables. The sections are
// taken in their storage order, side blocks included.
#pragma once

#include <omp.h>

#include <atomic>
#include <memory>
#include <vector>

#include "model/grid.h"
#include "model/solverthreads.h"

class ColumnWavefront {
 public:
  // linked: the neighbours follow the side-block links (a grid with side blocks).
  explicit ColumnWavefront(bool linked) : linked_(linked) {}

  // Runs work(thread) on every thread of the solver team for the grid's
  // cells (one thread: the calling thread alone), after planning for the
  // team. work calls sweep with its thread number for each sweep, all
  // threads the same sweeps in the same order.
  template <class Work> void onTeam(Work&& work) {
    const int requested = solverTeam(double(xnumber - 1) * (ynumber - 1) * (znumber - 1));
    if (requested <= 1) {
      plan(1);
      work(0);
      return;
    }
#pragma omp parallel num_threads(requested)
    {
#pragma omp single
      plan(omp_get_num_threads());
      work(omp_get_thread_num());
    }
  }

  // One forward or backward sweep; rows(i, from, to) updates the columns
  // (i, from)..(i, to) of section i in that order (falling in the backward
  // sweep). Ends with a barrier of the team.
  template <class Rows> void sweep(bool forward, int thread, Rows&& rows) {
    if (thread < bands_) {
      const int base = progress_[thread].done.load(std::memory_order_relaxed);
      const int before = forward ? thread - 1 : thread + 1;
      const bool waits = before >= 0 && before < bands_;
      const int* need = linkWaits_[forward ? 0 : 1].empty() ? nullptr : linkWaits_[forward ? 0 : 1].data();
      for (int s = 0; s < sections_; ++s) {
        if (waits) waitFor(before, base + s + 1);
        if (need) {
          const int* n = need + (static_cast<std::size_t>(s) * bands_ + thread) * bands_;
          for (int c = 0; c < bands_; ++c)
            if (n[c] > 0) waitFor(c, base + n[c]);
        }
        const int i = forward ? 2 + s : xnumber - s;
        if (forward)
          rows(i, first_[thread], last_[thread]);
        else
          rows(i, last_[thread], first_[thread]);
        progress_[thread].done.store(base + s + 1, std::memory_order_release);
        progress_[thread].done.notify_all();
      }
    }
#pragma omp barrier
  }

 private:
  void plan(int threads);
  void waitFor(int band, int sections) const;

  struct alignas(64) Progress {
    std::atomic<int> done{0};  // sections finished, counted over all sweeps
  };

  bool linked_;
  int bands_ = 0, sections_ = 0;
  std::vector<int> first_, last_;  // the rows of each band
  std::unique_ptr<Progress[]> progress_;
  // Per direction (forward, backward), section s, band t and band c: the
  // sections of this sweep that band c must have finished before band t
  // starts section s, for the links across joints (empty without links).
  std::vector<int> linkWaits_[2];
};
