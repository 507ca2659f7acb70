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
// sweep gives it: a pipelined wavefront. A band hands on its sections in
// blocks of several: it starts a block once the band before it has finished
// that whole block, which costs one hand-off per block instead of one per
// section (waiting longer never changes a value read). The joints of side
// blocks (stored behind the main block) link columns of other sections and
// bands; the waits that those links need are planned from the link tables,
// section by section. The sections are taken in their storage order, side
// blocks included.
//
// A grid without side blocks may be split the other way: one band of
// sections per thread, each band sweeping its part of the rows j one after
// the other and starting row j only when the band before it (in the sweep's
// i order) has finished row j. A cell again sees the values of the serial
// sweep (its i-1 neighbour new, its i+1 neighbour old, as before), and a band
// is one stretch of memory; the bands pass on one column per row instead of
// one per section, and a band's columns do not share cache lines with the
// next band's. Which split costs less follows from the grid's shape.
//
// The team runs at the pace of its slowest band, and bands are not equally
// fast: a band at either end of the grid passes columns to one neighbour
// only, and a thread may run on a core that another program or a sibling
// hardware thread shares. So each band's share follows the speed its thread
// showed in the sweeps before on the same grid and team (its own work, its
// waits left out). The shares change only who updates a column, never a
// value.
#pragma once

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "flow/TeamWatch.h"
#include "model/grid.h"
#include "model/solverthreads.h"

class ColumnWavefront {
 public:
  // linked: the neighbours follow the side-block links (a grid with side blocks).
  explicit ColumnWavefront(bool linked) : linked_(linked) {}

  // Runs work(thread) on every thread of the solver team for the grid's
  // cells (one thread: the calling thread alone), after planning for the
  // team; the team watch sees how the team kept its cores. work calls sweep
  // with its thread number for each sweep, all threads the same sweeps in
  // the same order.
  template <class Work> void onTeam(Work&& work) {
    const double cells = double(xnumber - 1) * (ynumber - 1) * (znumber - 1);
    const int requested = solverTeam(cells);
    int team = 1;
    teamwatch::regionStarts(requested, cells);
    if (requested <= 1) {
      plan(1);
      work(0);
    } else {
#pragma omp parallel num_threads(requested)
      {
        const teamwatch::Share share(omp_get_thread_num());
#pragma omp single
        {
          team = omp_get_num_threads();
          plan(team);
        }
        work(omp_get_thread_num());
      }
    }
    learnSpeeds();
    teamwatch::regionDone(team);
  }

  // One forward or backward sweep; rows(i, from, to) updates the columns
  // (i, from)..(i, to) of section i in that order (falling in the backward
  // sweep), across(j, from, to) the columns (from, j)..(to, j) of row j in
  // that order (the bands of sections; never on a grid with side blocks).
  // On a grid with side blocks a sweep ends with a barrier of the team.
  // Without them a sweep that turns back (a backward one after a
  // forward one, or the reverse) needs none: the band that finishes the
  // sweep last is the one that starts the next, and every other band waits
  // for it, so no cell is read or written before the sweep before is over.
  // Two sweeps the same way are parted by a barrier. work must not touch the
  // field between two sweeps without a barrier of its own.
  template <class Rows, class Across> void sweep(bool forward, int thread, Rows&& rows, Across&& across) {
    const int direction = forward ? 1 : -1;
    if (!linked_) {
      // Every thread makes the same sweeps: all take the same decision.
      int& last = progress_[thread].lastDirection;
      const bool sameWay = last == direction;
      last = direction;
      if (sameWay) {
#pragma omp barrier
      }
    }
    if (thread < bands_) {
      const std::uint64_t start = ticks();
      std::uint64_t waited = 0;
      const int base = progress_[thread].done.load(std::memory_order_relaxed);
      const int before = forward ? thread - 1 : thread + 1;
      const bool waits = before >= 0 && before < bands_;
      const int* need = linkWaits_[forward ? 0 : 1].empty() ? nullptr : linkWaits_[forward ? 0 : 1].data();
      for (int s0 = 0; s0 < steps_; s0 += block_) {
        const int s1 = std::min(s0 + block_, steps_);
        if (waits) waited += waitFor(before, base + s1);
        for (int s = s0; s < s1; ++s) {
          if (need) {
            const int* n = need + (static_cast<std::size_t>(s) * bands_ + thread) * bands_;
            for (int c = 0; c < bands_; ++c)
              if (n[c] > 0) waited += waitFor(c, base + n[c]);
          }
          const int from = forward ? first_[thread] : last_[thread];
          const int to = forward ? last_[thread] : first_[thread];
          if (acrossSections_)
            across(forward ? 2 + s : ynumber - s, from, to);
          else
            rows(forward ? 2 + s : xnumber - s, from, to);
        }
        progress_[thread].done.store(base + s1, std::memory_order_release);
        progress_[thread].done.notify_all();
      }
      progress_[thread].busy += ticks() - start - waited;
    }
    if (linked_) {
#pragma omp barrier
    }
  }

  // The bands of the planned team (one: the whole section at once).
  int bands() const { return bands_; }
  // The columns (rows, or sections across them) of a band of the plan.
  int bandWidth(int band) const { return last_[band] - first_[band] + 1; }
  // True when the bands are bands of sections (across is called).
  bool acrossSections() const { return acrossSections_; }

  // How the team splits the grid: as the grid's shape makes it cheaper, or
  // (for tests) always in bands of rows or of sections where it can.
  enum class Split { Chosen, Rows, Sections };
  static void setSplit(Split s) { split_ = s; }

  // For tests: the speeds (multiples of an equal share, one per band) that
  // the next plans on the present grid share out by, in bands of sections
  // or of rows, as if their threads had shown them.
  static void presetSpeeds(bool acrossSections, std::vector<double> speed);

  // The sections a band sweeps between two hand-offs: about the best for
  // bands of rowsPerBand rows of `levels` cells on `bands` bands.
  static int blockOfSections(int sections, int rowsPerBand, int levels, int bands);

 private:
  void plan(int threads);
  // Shares count columns (rows or sections) out among the bands.
  void shareOut(int count);
  // After a region: how fast each band swept, for the next plan.
  void learnSpeeds();
  // Waits until band has finished `sections` steps; the ticks waited.
  std::uint64_t waitFor(int band, int sections) const;
  static std::uint64_t ticks();

  struct alignas(64) Progress {
    std::atomic<int> done{0};  // steps finished, counted over all sweeps
    int lastDirection = 0;     // of this thread's last sweep (1 forward, -1 backward)
    std::uint64_t busy = 0;    // ticks spent sweeping, waits left out
  };

  static Split split_;
  // The speeds of the bands of the last team that swept, for the grid
  // (count columns shared out, its levels) and split they were measured on.
  struct Balance {
    bool across = false;
    int count = 0, levels = 0;
    std::vector<double> speed;  // multiples of an equal share, one per band
  };
  static Balance balance_;
  bool linked_;
  bool acrossSections_ = false;  // bands of sections, steps along j
  int bands_ = 0, steps_ = 0, block_ = 1;  // steps: sections (rows across sections)
  std::vector<int> first_, last_;  // the rows (sections) of each band
  std::unique_ptr<Progress[]> progress_;  // one for each thread of the team
  // Per direction (forward, backward), section s, band t and band c: the
  // sections of this sweep that band c must have finished before band t
  // starts section s, for the links across joints (empty without links).
  std::vector<int> linkWaits_[2];
};
