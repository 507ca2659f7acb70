// Watch of the solver team's cores.
#include "flow/TeamWatch.h"

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "model/solverthreads.h"

namespace teamwatch {

namespace {

using Clock = std::chrono::steady_clock;

// The threads a team may have: slots beyond are not watched.
constexpr int Slots = 1024;
// A thread that loses its core at least LostPerSecond times a second in a
// window (and at least MinLost times) shares it with other work; a window
// without such a thread is at least WindowSeconds long. A core shared with
// another busy process changes hands every few milliseconds; an idle machine
// takes a thread's core a few times a second.
constexpr double WindowSeconds = Hold::WindowSeconds;
constexpr double LostPerSecond = 40.0;
constexpr long MinLost = 4;
// A team one thread larger is tried after this long, twice as long after
// every try that finds the cores still taken, up to the longest interval.
constexpr double FirstRetrySeconds = Hold::FirstRetrySeconds;
constexpr double LongestRetrySeconds = 16.0;

struct alignas(64) Slot {
  long lost = 0;  // involuntary switches in the window (written by its thread only)
};
Slot slots[Slots];

std::atomic<bool> enabled{true};

// The watch's own state, used by the thread that runs the solvers.
struct State {
  bool windowOpen = false;
  Clock::time_point windowStart;
  int windowTeam = 0;
  double cells = 0;
  Hold hold;
};
State state;
const Clock::time_point epoch = Clock::now();

double secondsSince(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

long involuntarySwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nivcsw;
}

void letGo() {
  state.hold = Hold{};
  holdSolverTeam(0);
}

void openWindow(Clock::time_point now, int team) {
  state.windowOpen = true;
  state.windowStart = now;
  state.windowTeam = team;
  for (int t = 0; t < std::min(team, Slots); ++t) slots[t].lost = 0;
}

}  // namespace

Share::Share(int thread) : thread_(thread), start_(thread < Slots ? involuntarySwitches() : 0) {}

Share::~Share() {
  if (thread_ < Slots) slots[thread_].lost += involuntarySwitches() - start_;
}

void regionStarts(int team, double cells) {
  if (!enabled.load(std::memory_order_relaxed)) return;
  if (state.hold.held > 0 && cells != state.cells) {
    // Another grid: its team is chosen afresh.
    letGo();
    state.windowOpen = false;
  }
  state.cells = cells;
  // The counts of another team do not tell about this one.
  if (!state.windowOpen || team != state.windowTeam) openWindow(Clock::now(), team);
}

void regionDone(int team) {
  if (!enabled.load(std::memory_order_relaxed) || !state.windowOpen) return;
  if (team != state.windowTeam) {
    // The region got another team than asked for: its counts are not this window's.
    state.windowOpen = false;
    return;
  }
  if (team <= 1 && state.hold.held == 0) return;
  const Clock::time_point now = Clock::now();
  const double seconds = secondsSince(state.windowStart, now);
  const long limit = std::max(MinLost, static_cast<long>(seconds * LostPerSecond));
  int crowded = 0;
  for (int t = 0; t < std::min(team, Slots); ++t)
    if (slots[t].lost >= limit) ++crowded;
  const int held = state.hold.held;
  if (!state.hold.windowEnds(secondsSince(epoch, now), seconds, team, crowded)) return;
  if (state.hold.held != held) holdSolverTeam(state.hold.held);
  openWindow(now, team);
}

bool Hold::windowEnds(double now, double seconds, int team, int crowded) {
  // A crowded team is seen as soon as it is; a team is found to keep its
  // cores over a whole window only.
  if (crowded == 0 && seconds < WindowSeconds) return false;
  if (crowded > 0 && team > 1) {
    // One thread fewer: the kernel moves the threads about, so that more
    // than one of them may have met the other work.
    if (trying) retryAfter = std::min(2 * retryAfter, LongestRetrySeconds);
    if (held == 0) full = team;
    trying = false;
    held = team - 1;
    heldSince = now;
  } else if (trying) {
    // The larger team keeps its cores: it stays.
    trying = false;
    retryAfter = FirstRetrySeconds;
    heldSince = now;
  } else if (held > 0 && now - heldSince >= retryAfter) {
    // One thread more, the full team again at last.
    held = held + 1 >= full ? 0 : held + 1;
    trying = true;
  }
  return true;
}

void setEnabled(bool on) {
  enabled.store(on, std::memory_order_relaxed);
  if (!on && state.hold.held > 0) letGo();
  state.windowOpen = false;
}

}  // namespace teamwatch
