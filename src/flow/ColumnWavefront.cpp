// Planning of the pipelined wavefront and the waits of its threads.
#include "flow/ColumnWavefront.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "flow/EquationSystem.h"

namespace {

// A hand-off (the store of the counter, its line moving to the waiting core,
// the wait noticing it) costs about as long as the update of this many cells
// (measured on 200 x 40 x 20 with 4 and 5 threads: blocks of 2 to 6
// sections did best there, 11 were a few per cent slower).
constexpr double HandOffCells = 80.0;

// The time of one sweep on `bands` bands of `width` columns each, in `steps`
// steps of `levels` cells per column, handed on in blocks as
// blockOfSections chooses. The two columns at a band's edges cost about as
// much as two columns more: their cache lines go to and come from the
// neighbouring bands' cores (measured: a band of five rows of 200 x 40 x 20
// sweeps its cells about 1.4 times as long as a band of 25 sections).
double sweepTime(int steps, int width, int levels, int bands) {
  const int block = ColumnWavefront::blockOfSections(steps, width, levels, bands);
  const double work = double(width) * levels * (1.0 + 2.0 / width);
  return (std::ceil(double(steps) / block) + bands - 1) * (block * work + HandOffCells);
}

}  // namespace

ColumnWavefront::Split ColumnWavefront::split_ = ColumnWavefront::Split::Chosen;

int ColumnWavefront::blockOfSections(int sections, int rowsPerBand, int levels, int bands) {
  // With blocks of G sections the sweep takes (sections / G + bands - 1)
  // steps of G sections of a band's work w plus one hand-off h; the least
  // time is at G = sqrt(sections h / ((bands - 1) w)).
  if (bands <= 1 || sections <= 1) return std::max(sections, 1);
  const double w = double(std::max(rowsPerBand, 1)) * levels;
  const double g = std::sqrt(sections * HandOffCells / ((bands - 1) * w));
  return std::clamp(static_cast<int>(std::lround(g)), 1, sections);
}

ColumnWavefront::Balance ColumnWavefront::balance_;

std::uint64_t ColumnWavefront::ticks() {
#if defined(__x86_64__) || defined(__i386__)
  return __rdtsc();
#else
  return std::chrono::steady_clock::now().time_since_epoch().count();
#endif
}

void ColumnWavefront::shareOut(int count) {
  // Each band's share in proportion to the speed its thread showed on this
  // grid and team (the same work per column), at least one column; all
  // alike the first time.
  const bool known = balance_.across == acrossSections_ && balance_.count == count &&
                     balance_.levels == znumber && int(balance_.speed.size()) == bands_;
  std::vector<double> weight(bands_, 1.0);
  if (known) weight = balance_.speed;
  double total = 0.0;
  for (double w : weight) total += w;
  first_.resize(bands_);
  last_.resize(bands_);
  double before = 0.0;
  int next = 0;  // the first column of the band, counted from 0
  for (int b = 0; b < bands_; ++b) {
    before += weight[b];
    const int left = bands_ - 1 - b;  // bands after this one, a column each at least
    const int end = b == bands_ - 1 ? count : std::clamp(int(std::lround(before / total * count)), next + 1, count - left);
    first_[b] = 2 + next;
    last_[b] = 1 + end;
    next = end;
  }
  if (!known) {
    balance_.across = acrossSections_;
    balance_.count = count;
    balance_.levels = znumber;
    balance_.speed.assign(bands_, 1.0);
  }
}

void ColumnWavefront::presetSpeeds(bool acrossSections, std::vector<double> speed) {
  balance_.across = acrossSections;
  balance_.count = acrossSections ? std::max(xnumber - 1, 1) : std::max(ynumber - 1, 1);
  balance_.levels = znumber;
  balance_.speed = std::move(speed);
}

void ColumnWavefront::learnSpeeds() {
  // The columns each band swept per tick of its own work (its waits left
  // out), averaged with what was known, as multiples of an equal share.
  if (bands_ <= 1) return;
  std::vector<double> speed(bands_);
  double total = 0.0;
  for (int b = 0; b < bands_; ++b) {
    const std::uint64_t busy = progress_[b].busy;
    if (busy == 0) return;  // too short to tell
    speed[b] = double(last_[b] - first_[b] + 1) / double(busy);
    total += speed[b];
  }
  // A thread that lost its core for a moment in one region keeps a fair
  // part: no share falls below a quarter of an equal one or above four.
  for (int b = 0; b < bands_; ++b)
    balance_.speed[b] = std::clamp(0.5 * balance_.speed[b] + 0.5 * bands_ * speed[b] / total, 0.25, 4.0);
}

void ColumnWavefront::plan(int threads) {
  const int rows = std::max(ynumber - 1, 1);
  const int levels = std::max(znumber - 1, 1);
  progress_ = std::make_unique<Progress[]>(std::max(threads, 1));
  for (auto& waits : linkWaits_) waits.clear();
  const int sections = std::max(xnumber - 1, 1);
  acrossSections_ = false;
  if (!linked_ && threads > 1 && split_ != Split::Rows) {
    const int rowBands = std::min(threads, rows), sectionBands = std::min(threads, sections);
    acrossSections_ = split_ == Split::Sections || (sections / sectionBands >= 3 &&
                                                    sweepTime(rows, sections / sectionBands, levels, sectionBands) <
                                                        sweepTime(sections, rows / rowBands, levels, rowBands));
  }
  if (acrossSections_) {
    steps_ = rows;
    bands_ = std::min(threads, sections);
    shareOut(sections);
    block_ = blockOfSections(steps_, sections / bands_, levels, bands_);
    return;
  }
  steps_ = std::max(xnumber - 1, 0);
  bands_ = std::clamp(threads, 1, rows);
  shareOut(rows);
  std::vector<int> bandOf(ynumber + 2, 0);
  for (int b = 0; b < bands_; ++b)
    for (int j = first_[b]; j <= last_[b]; ++j) bandOf[j] = b;
  block_ = linked_ ? 1 : blockOfSections(steps_, rows / bands_, levels, bands_);
  if (!linked_ || bands_ == 1) return;

  // Every read of a linked column in another band: a column before the
  // reader in the sweep must be new (its band has finished its section),
  // one after it old (its band starts that section only when the reader's
  // band has finished the reader's). Each wait is for a step earlier in the
  // order (section, band in the sweep's j order), so the team never stalls.
  const std::size_t size = static_cast<std::size_t>(steps_) * bands_ * bands_;
  for (int d = 0; d < 2; ++d) {
    const bool forward = d == 0;
    std::vector<int>& need = linkWaits_[d];
    need.assign(size, 0);
    auto section = [&](int i) { return forward ? i - 2 : xnumber - i; };
    auto rank = [&](int j) { return forward ? j : -j; };
    auto atLeast = [&](int s, int t, int c, int count) {
      int& n = need[(static_cast<std::size_t>(s) * bands_ + t) * bands_ + c];
      n = std::max(n, count);
    };
    for (int i = 2; i <= xnumber; ++i)
      for (int j = 2; j <= ynumber; ++j) {
        const NeighbourColumns linked = linkedNeighbourColumns(i, j);
        const ColumnRef plain[] = {{i - 1, j}, {i + 1, j}, {i, j - 1}, {i, j + 1},
                                   {i - 2, j}, {i + 2, j}, {i, j - 2}, {i, j + 2}};
        const ColumnRef read[] = {linked.im, linked.ip, linked.jm, linked.jp,
                                  linked.imm, linked.ipp, linked.jmm, linked.jpp};
        for (int r = 0; r < 8; ++r) {
          const ColumnRef c = read[r];
          if (c.i == plain[r].i && c.j == plain[r].j) continue;  // the plain order covers it
          if (c.i < 2 || c.i > xnumber || c.j < 2 || c.j > ynumber) continue;  // not swept
          const int b = bandOf[j], o = bandOf[c.j];
          if (b == o) continue;
          const int s = section(i), so = section(c.i);
          if (so < s || (so == s && rank(c.j) < rank(j)))
            atLeast(s, b, o, so + 1);
          else
            atLeast(so, o, b, s + 1);
        }
      }
  }
}

std::uint64_t ColumnWavefront::waitFor(int band, int sections) const {
  // A spin of about a millisecond covers the waits of a sweep, the longest
  // being a band's wait at the end of a sweep for the next one to come back
  // to it (a thread that sleeps there and is woken costs the team more than
  // it spun); then the thread blocks until the band reports progress, so
  // that a machine with more threads than free cores gives the core to the
  // thread being waited for (the team watch makes such a team smaller).
  const std::atomic<int>& done = progress_[band].done;
  if (done.load(std::memory_order_acquire) >= sections) return 0;
  const std::uint64_t start = ticks();
  for (int spins = 0; spins < 40000; ++spins) {
    if (done.load(std::memory_order_acquire) >= sections) return ticks() - start;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  for (int now = done.load(std::memory_order_acquire); now < sections; now = done.load(std::memory_order_acquire))
    done.wait(now, std::memory_order_acquire);
  return ticks() - start;
}

