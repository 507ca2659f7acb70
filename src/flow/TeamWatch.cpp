// Watch of the solver team's cores.
#include "flow/TeamWatch.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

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
// The kernel's CPU accounting is read at most this often (it counts in
// ticks of 10 ms: over half a second, four CPUs' time is known to a few
// hundredths of a core).
constexpr double SampleSeconds = 0.5;

// The involuntary switches of the thread of a slot, counted by the kernel
// for the whole life of the thread: those of the window are the count at
// the latest share less the count at the window's first share. So the core
// that a thread loses between two regions counts too (while it waits for the
// next region, or while the first thread of the team runs a serial step): a
// thread that is given back its core only after the others started a region
// holds them all, though its own share went by undisturbed.
struct alignas(64) Slot {
  long thread = 0;  // the kernel's number of the thread counted (0 none yet in the window)
  long first = 0, last = 0;  // written by its thread only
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
  // The CPU accounting at the start of the last sample.
  bool sampling = false;
  Clock::time_point sampleStart;
  double cpusBusy = 0, ownBusy = 0;  // seconds
  double taken = -1;  // cores that other work took over the last sample, -1 not known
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

// The CPUs of the process, read once: those the team's threads may run on.
const std::vector<int>& teamCpus() {
  static const std::vector<int> ids = processCpuIds();
  return ids;
}

// Seconds that the team's CPUs spent on any work (idle and waiting for
// disks left out), from /proc/stat; negative when it cannot be read.
double cpusBusySeconds() {
  const std::vector<int>& ids = teamCpus();
  if (ids.empty()) return -1;
  static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  std::FILE* stat = std::fopen("/proc/stat", "r");
  if (!stat) return -1;
  double ticks = 0;
  int found = 0;
  char line[512];
  while (std::fgets(line, sizeof line, stat)) {
    if (std::strncmp(line, "cpu", 3) != 0) break;
    int cpu = -1;
    unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
    if (std::sscanf(line, "cpu%d %llu %llu %llu %llu %llu %llu %llu %llu", &cpu, &user, &nice, &system, &idle,
                    &iowait, &irq, &softirq, &steal) < 5)
      continue;  // the line of all CPUs
    if (!std::binary_search(ids.begin(), ids.end(), cpu)) continue;
    ticks += double(user + nice + system + irq + softirq + steal);
    ++found;
  }
  std::fclose(stat);
  if (found == 0 || ticksPerSecond <= 0) return -1;
  return ticks / double(ticksPerSecond);
}

// Seconds of CPU time that this process has taken.
double ownBusySeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + 1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Every SampleSeconds: the cores that other work took on the team's CPUs
// since the last sample, their busy time less this process's own.
void sampleCpus(Clock::time_point now) {
  if (state.sampling && secondsSince(state.sampleStart, now) < SampleSeconds) return;
  const double busy = cpusBusySeconds(), own = ownBusySeconds();
  if (busy < 0) {
    state.taken = -1;
    return;
  }
  if (state.sampling)
    state.taken = std::max(0.0, (busy - state.cpusBusy - (own - state.ownBusy)) / secondsSince(state.sampleStart, now));
  state.sampling = true;
  state.sampleStart = now;
  state.cpusBusy = busy;
  state.ownBusy = own;
}

// Threads bound to places: once a bound team is crowded, each thread of the
// team leaves its place for all CPUs of the places, the first time it
// computes after that (the runtime binds the threads it starts later too).
std::atomic<bool> unbinding{false};
thread_local bool placeLeft = false;

void leavePlace() {
  placeLeft = true;
  const std::vector<int>& ids = teamCpus();
  if (ids.empty()) return;
  const int size = ids.back() + 1;
  cpu_set_t* set = CPU_ALLOC(size);
  if (!set) return;
  const std::size_t bytes = CPU_ALLOC_SIZE(size);
  CPU_ZERO_S(bytes, set);
  for (int cpu : ids) CPU_SET_S(cpu, bytes, set);
  sched_setaffinity(0, bytes, set);
  CPU_FREE(set);
}

inline void leavePlaceIfAsked() {
  if (!placeLeft && unbinding.load(std::memory_order_relaxed)) leavePlace();
}

void startUnbinding() {
  if (unbinding.load(std::memory_order_relaxed) || !solverThreadsBound()) return;
  unbinding.store(true, std::memory_order_relaxed);
  std::fprintf(stderr,
               "solver team: other work takes the cores of threads bound to places (OMP_PROC_BIND): the team's "
               "threads are unbound, free to run on every CPU of the places\n");
  std::fflush(stderr);
}

void letGo() {
  state.hold = Hold{};
  holdSolverTeam(0);
}

void openWindow(Clock::time_point now, int team) {
  state.windowOpen = true;
  state.windowStart = now;
  state.windowTeam = team;
  for (int t = 0; t < std::min(team, Slots); ++t) slots[t].thread = 0;
}

}  // namespace

Share::Share(int thread) {
  leavePlaceIfAsked();
  if (thread >= Slots) return;
  thread_local const long self = gettid();
  Slot& slot = slots[thread];
  const long now = involuntarySwitches();
  if (slot.thread != self) {
    // The first share of the window, or another thread in this slot.
    slot.thread = self;
    slot.first = now;
  }
  slot.last = now;
}

void regionStarts(int team, double cells) {
  if (!enabled.load(std::memory_order_relaxed)) return;
  leavePlaceIfAsked();
  if (team <= 1 && state.hold.held == 0) return;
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
    if (slots[t].thread != 0 && slots[t].last - slots[t].first >= limit) ++crowded;
  if (crowded > 0 && team > 1) startUnbinding();
  sampleCpus(now);
  const int held = state.hold.held;
  if (!state.hold.windowEnds(secondsSince(epoch, now), seconds, team, crowded, state.taken,
                             static_cast<int>(teamCpus().size())))
    return;
  if (state.hold.held != held) holdSolverTeam(state.hold.held);
  openWindow(now, team);
}

bool Hold::windowEnds(double now, double seconds, int team, int crowded, double taken, int cpus) {
  // A crowded team is seen as soon as it is; a team is found to keep its
  // cores over a whole window only.
  if (crowded == 0 && seconds < WindowSeconds) return false;
  if (crowded > 0 && team > 1) {
    // As many threads fewer as lost their cores: the team fits at once.
    if (trying) retryAfter = std::min(2 * retryAfter, LongestRetrySeconds);
    if (held == 0) full = team;
    trying = false;
    held = std::max(1, team - crowded);
    heldSince = now;
    crowdedTeam = team;
    takenPeak = taken;
    return true;
  }
  if (trying) {
    // The larger team keeps its cores: it stays.
    trying = false;
    retryAfter = FirstRetrySeconds;
    heldSince = now;
    return true;
  }
  if (held == 0) return true;
  int grow = held;
  if (taken >= 0 && cpus > 0) {
    // The cores that other work leaves whole (a core taken for less than
    // a third of the time counts as free).
    const int fits = cpus - std::max(0, static_cast<int>(std::ceil(taken - 0.34)));
    if (takenPeak >= 0 && taken < takenPeak - 0.5) {
      // The other work takes less than it did: as many as fit now.
      grow = fits;
      crowdedTeam = 0;
      takenPeak = taken;
    } else {
      // The kernel moves threads about, so that more of them than cores
      // were taken may have met the other work: what fits, short of the
      // team found crowded.
      grow = crowdedTeam > 0 ? std::min(fits, crowdedTeam - 1) : fits;
      takenPeak = std::max(takenPeak, taken);
    }
  }
  // One thread more now and then, the full team again at last.
  if (grow <= held && now - heldSince >= retryAfter) grow = held + 1;
  if (grow > held) {
    held = grow >= full ? 0 : grow;
    trying = true;
    heldSince = now;
  }
  return true;
}

void setEnabled(bool on) {
  enabled.store(on, std::memory_order_relaxed);
  if (!on && state.hold.held > 0) letGo();
  state.windowOpen = false;
}

}  // namespace teamwatch
