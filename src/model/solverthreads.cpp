#include "model/solverthreads.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace {

// The whole number of 1..limit that the environment variable holds, else 0.
long environmentCount(const char* name, long limit) {
  if (const char* text = std::getenv(name)) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && *end == '\0' && n >= 1 && n <= limit) return n;
  }
  return 0;
}

int threadsFromEnvironment() {
  if (const long n = environmentCount("KVORA_THREADS", 1024)) return static_cast<int>(n);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? static_cast<int>(cores) : 1;
}

std::atomic<int> chosenThreads{0};

}  // namespace

int solverThreads() {
  // The environment is read once: every loop of a run computes with the same team.
  static const int threads = threadsFromEnvironment();
  const int chosen = chosenThreads.load(std::memory_order_relaxed);
  return chosen > 0 ? chosen : threads;
}

void setSolverThreads(int n) { chosenThreads.store(n > 0 ? n : 0, std::memory_order_relaxed); }

int solverTeam(double cells) {
  // KVORA_CELLS_PER_THREAD (a whole number of 1 or more) sets the share; the
  // tests take 1 to run even the small example grids on every thread.
  static const double cellsPerThread = [] {
    const long n = environmentCount("KVORA_CELLS_PER_THREAD", 1L << 40);
    return n > 0 ? static_cast<double>(n) : 4000.0;
  }();
  const int threads = solverThreads();
  if (chosenThreads.load(std::memory_order_relaxed) > 0) return threads;
  const double useful = cells / cellsPerThread;
  return useful < threads ? std::max(1, static_cast<int>(useful)) : threads;
}
