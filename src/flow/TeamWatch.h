// Keeps the solver team off cores that other work takes.
//
// The solver threads hand work to one another many times per sweep, so a
// team runs at the pace of its slowest thread: one thread that shares its
// core with another busy process holds the whole team for the slices of
// time the kernel gives that process, and the team may end up many times
// slower than one thread. The watch counts, for every thread of a team, how
// often the kernel took the core from it while it could run (involuntary
// context switches). A thread that loses its core again and again in a
// window of time is one too many: the team is made smaller by as many
// threads as kept losing their cores, so that it fits the cores left free in
// one step. The kernel's CPU accounting tells how many cores other work
// takes: when it takes less than it did, the team grows back at once to what
// fits; otherwise a thread more is tried after a while, at ever longer
// intervals while the cores stay taken, up to the team the solvers would
// have without the watch. The team is held through holdSolverTeam, and let
// go again when the grid changes.
// Threads that the OpenMP runtime binds to places (OMP_PROC_BIND) cannot
// leave a crowded core, and the first thread of a team, which also runs the
// serial steps, stays on the first place: once a team bound so is crowded,
// its threads are unbound (free to run on any CPU of the places), and one
// line on standard error says so.
// Every loop of the solvers gives the same values with any team, so a team
// that changes between two loops changes no value.
#pragma once

namespace teamwatch {

// The count of thread `thread` of a team, taken at the start of its share
// of one parallel region (any thread of the team).
class Share {
 public:
  explicit Share(int thread);
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;
};

// Called by the thread that starts a parallel region of `team` threads over
// `cells` cells, before it starts it, and once it is over with the team it
// got: the counts of the region go to the window, and the team of the loops
// after it may change.
void regionStarts(int team, double cells);
void regionDone(int team);

// The watch's choice of team, window after window.
struct Hold {
  static constexpr double WindowSeconds = 0.1;      // the least window that finds no crowding
  static constexpr double FirstRetrySeconds = 1.0;  // held this long before a thread more is tried
  int held = 0;       // the team the loops are held to, 0 none
  int full = 0;       // the team before the watch held it
  bool trying = false;  // a larger team is being tried
  double heldSince = 0;  // seconds, as `now` counts them
  double retryAfter = FirstRetrySeconds;
  int crowdedTeam = 0;    // the team last found crowded (0 none since the cores came free)
  double takenPeak = -1;  // the most cores other work took since then (-1 not known)

  // At time `now` (seconds), after a window of `seconds` on a team of
  // `team` threads of which `crowded` kept losing their cores: true when
  // the window is over (the next one starts), held then being the team
  // from now on. `waited`: the time the team's threads waited for a core,
  // summed, over the window's time; `taken`: the cores that other work took
  // on the `cpus` CPUs of the team lately (either negative: not known).
  bool windowEnds(double now, double seconds, int team, int crowded, double waited = -1, double taken = -1,
                  int cpus = 0);
};

// Off: the team is left as the caller chose it (for tests that compare
// given team sizes). On by default.
void setEnabled(bool on);

}  // namespace teamwatch
