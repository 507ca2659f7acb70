// Watch of the solver team's cores.
#include "flow/TeamWatch.h"

#include <fcntl.h>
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
// A thread that waited for a core for at least WaitedShare of a window (and
// at least MinWaited seconds) shares it with other work. Where the kernel
// does not tell the time a thread waited, one that lost its core at least
// LostPerSecond times a second in a window (and at least MinLost times)
// does. A window without such a thread is at least WindowSeconds long. A
// core shared with another busy process changes hands every few
// milliseconds; an idle machine takes a thread's core a few times a second,
// for microseconds. (Some kernels count the time waited in ticks of 4 ms:
// one tick is no crowding yet.)
constexpr double WindowSeconds = Hold::WindowSeconds;
constexpr double WaitedShare = 0.15;
constexpr double MinWaited = 0.008;
// The time waited is judged over a window of at least this long: in a
// shorter one the kernel's slices of a few milliseconds make it tell more
// of where the threads happened to be than of how many cores are taken.
constexpr double WaitedWindowSeconds = 0.02;
constexpr double LostPerSecond = 40.0;
constexpr long MinLost = 4;
// A team one thread larger is tried after this long, twice as long after
// every try that finds the cores still taken, up to the longest interval.
constexpr double FirstRetrySeconds = Hold::FirstRetrySeconds;
constexpr double LongestRetrySeconds = 16.0;
// The kernel's CPU accounting is read at most this often (it counts in
// ticks of 10 ms: over a quarter of a second, four CPUs' time is known to
// about a tenth of a core).
constexpr double SampleSeconds = 0.25;
// After the team changed, the kernel takes a while to spread the threads
// over the cores: the next window opens this much later.
constexpr double SettleSeconds = 0.02;

// The time the thread of a slot waited for a core while it could run, and
// the times it lost its core, as the kernel counts them for the whole life
// of the thread: those of the window are the counts at the latest share less
// those at the window's first share. So the core that a thread loses between
// two regions counts too (while it waits for the next region, or while the
// first thread of the team runs a serial step): a thread that is given back
// its core only after the others started a region holds them all, though its
// own share went by undisturbed.
struct Counts {
  double waited = -1;  // seconds, -1 not known
  long lost = 0;
};
struct alignas(64) Slot {
  long thread = 0;  // the kernel's number of the thread counted (0 none yet in the window)
  Counts first, last;  // written by its thread only
};
Slot slots[Slots];

std::atomic<bool> enabled{true};

// The watch's own state, used by the thread that runs the solvers.
struct State {
  bool windowOpen = false;
  Clock::time_point windowStart, settled;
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

// The calling thread's counts: the time it waited on a run queue from
// /proc/thread-self/schedstat (its second number, in nanoseconds), and the
// involuntary switches.
Counts threadCounts() {
  thread_local const int schedstat = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  Counts c;
  if (schedstat >= 0) {
    char text[96];
    const ssize_t n = pread(schedstat, text, sizeof text - 1, 0);
    unsigned long long ran = 0, waited = 0;
    if (n > 0) {
      text[n] = '\0';
      if (std::sscanf(text, "%llu %llu", &ran, &waited) == 2) c.waited = 1e-9 * double(waited);
    }
  }
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  c.lost = u.ru_nivcsw;
  return c;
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

// The first sample starts with the program.
[[maybe_unused]] const bool startSampled = [] {
  sampleCpus(Clock::now());
  return true;
}();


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
  const Counts now = threadCounts();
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
  if (!state.windowOpen || team != state.windowTeam) {
    const Clock::time_point now = Clock::now();
    if (now >= state.settled) openWindow(now, team);
  }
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
  const double waitLimit = std::max(MinWaited, seconds * WaitedShare);
  // A thread is crowded when it waited for a core, or when it lost its core
  // again and again: threads that sleep while they wait for one another
  // (a team larger than the cores) wait little on a run queue, yet lose
  // their cores whenever they spin.
  int crowded = 0, waitedLong = 0;
  double waited = 0;  // cores' worth of time, over the window
  for (int t = 0; t < std::min(team, Slots); ++t) {
    const Slot& slot = slots[t];
    if (slot.thread == 0) continue;
    const bool lost = slot.last.lost - slot.first.lost >= limit;
    if (slot.first.waited < 0 || slot.last.waited < 0) {
      waited = -1;
      if (lost) ++crowded;
      continue;
    }
    const double w = slot.last.waited - slot.first.waited;
    const bool long_ = w >= waitLimit && seconds >= WaitedWindowSeconds;
    if (long_) ++waitedLong;
    if (long_ || lost) ++crowded;
    if (waited >= 0) waited += w / seconds;
  }
  // The time waited tells how many cores are taken only when the threads
  // were found crowded by it.
  if (waitedLong == 0) waited = -1;
  if (crowded > 0 && team > 1) startUnbinding();
  sampleCpus(now);
  const int held = state.hold.held;
  if (!state.hold.windowEnds(secondsSince(epoch, now), seconds, team, crowded, waited, state.taken,
                             static_cast<int>(teamCpus().size())))
    return;
  if (state.hold.held == held) {
    openWindow(now, team);
    return;
  }
  holdSolverTeam(state.hold.held);
  state.windowOpen = false;
  state.settled = now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(SettleSeconds));
}

bool Hold::windowEnds(double now, double seconds, int team, int crowded, double waited, double taken, int cpus) {
  // A crowded team is seen as soon as it is; a team is found to keep its
  // cores over a whole window only.
  if (crowded == 0 && seconds < WindowSeconds) return false;
  if (crowded > 0 && team > 1) {
    // The team is made to fit at once: as many threads fewer as lost their
    // cores, or, where the time they waited for a core is known, as many as
    // the other work takes cores. n tasks that can run on the cpus, each
    // given cpus / n of a core in turn, leave each thread of the team
    // waiting 1 - cpus / n of the time: n follows from the time waited, the
    // team's threads being team of them. (A thread that waited does not
    // itself tell how many cores were taken: the kernel moves the threads
    // about, so that more of them than cores were taken meet the other work.)
    // A team smaller than the CPUs is judged on as many CPUs as it has
    // threads: on the others the kernel had room to spread it.
    int fewer = crowded;
    if (waited >= 0 && cpus > 0) {
      const int mine = std::min(cpus, team);
      const double running = std::max(team - waited, 0.05 * team);
      const double others = mine * team / running - team;
      // Other work that takes a fifth of a core or more takes a core.
      const int fits = mine - std::max(1, static_cast<int>(std::ceil(others - 0.2)));
      fewer = team - std::clamp(fits, 1, team - 1);
    }
    if (trying) retryAfter = std::min(2 * retryAfter, LongestRetrySeconds);
    if (held == 0) full = team;
    trying = false;
    held = std::max(1, team - fewer);
    // A crowded team is no larger than the CPUs it may use.
    if (cpus > 0) held = std::min(held, cpus);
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
    } else if (fits == cpus) {
      // No other work on the team's CPUs: the threads that waited met one
      // another on a core (as the kernel spreads a team it just started).
      grow = fits;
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
