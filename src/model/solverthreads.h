// The number of threads the flow and sediment solvers compute with.
//
// Set by the environment variable KVORA_THREADS (a whole number of 1 to
// MaxSolverThreads); without it, the CPUs this process may use (its affinity
// mask, within its cgroup's CPU quota). A value that is no such number is not
// used: one line on standard error says so and what is used instead. The
// window threads of the desktop program are not counted: this is the team
// that each parallel loop of a solver runs with.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The largest KVORA_THREADS that is taken.
inline constexpr int MaxSolverThreads = 1024;
// Cells of a loop per thread without KVORA_CELLS_PER_THREAD.
inline constexpr long DefaultCellsPerThread = 4000;

// What the two settings give and the lines that say what was not taken as
// it stands (each without its line end).
struct ThreadSettings {
  int cpus = 1;             // the CPUs the process may use
  int threads = 1;          // the solver team before the share of cells
  bool threadsSet = false;  // threads as KVORA_THREADS gives it
  long cellsPerThread = DefaultCellsPerThread;
  std::vector<std::string> warnings;
};

// The settings of the texts of KVORA_THREADS and KVORA_CELLS_PER_THREAD
// (null when unset) on a process that may use `cpus` CPUs.
ThreadSettings threadSettings(const char* threadsText, const char* cellsText, int cpus);

// The settings of this process's environment, read once; their warnings are
// written to standard error then, once.
const ThreadSettings& environmentThreadSettings();

// The CPUs this process may use: the CPUs of its affinity mask, no more than
// its cgroup's CPU quota allows; at least 1. While the OpenMP runtime binds
// threads to places (OMP_PROC_BIND), the CPUs of all its places, not only
// those of the place it bound the main thread to.
int availableCpus();

// The numbers of those CPUs (the quota left aside); empty when none can be
// had.
std::vector<int> processCpuIds();

// True when the OpenMP runtime binds the solver threads to places.
bool solverThreadsBound();

// The CPUs a CPU quota allows: the quota over the period, rounded up, at
// least 1; 0 for no limit (a quota that is not positive).
int cpusOfQuota(double quota, double period);

// The smallest CPU limit that the cgroups of the process and their parents
// set (0 for none), from the texts of /proc/self/cgroup and
// /proc/self/mountinfo and a reader of the cgroup files (nullopt for a file
// that cannot be read): cgroup v2's cpu.max, cgroup v1's cpu.cfs_quota_us
// over cpu.cfs_period_us.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
int cgroupCpuLimit(const std::string& procCgroup, const std::string& mountinfo, const FileReader& read);

int solverThreads();

// Makes solverThreads() give n from now on (n >= 1), or again the count of
// the environment (n = 0): the tests and benchmarks compare team sizes in
// one process with it. Not to be called while a solver runs.
void setSolverThreads(int n);

// The team of a solver loop over `cells` cells: solverThreads(), but no more
// threads than give each about 4000 cells, or KVORA_CELLS_PER_THREAD (on a
// smaller share the threads wait for one another longer than they compute;
// the values are the same with any team). A count chosen by
// setSolverThreads is taken as it is. Either is held to the cap of
// holdSolverTeam.
int solverTeam(double cells);

// Holds every solver loop's team to at most n threads (n >= 1), or lets it go
// (n = 0): the team watch's cap while other work takes cores. May be called
// between two loops of a running solver; the values are the same with any
// team.
void holdSolverTeam(int n);

// One line saying which team a run over `cells` cells computes with and why.
std::string solverTeamReport(double cells);
