// Water flow in a straight channel 100 m long, 10 m wide and 1 m deep, bed
// and banks rough with ks = 0.05 m (Strickler M = 26/ks^(1/6) = 42.8),
// surface kept fixed. For every grid, setting and thread count it prints the
// outer iterations, the seconds of the whole water-flow run (set-up,
// iterations, the result written), the microseconds per outer iteration per
// cell (between the first and the last iteration report), the speed-up of
// the run against the first thread count, the peak memory per cell and the
// triad bandwidth of the same run (arrays of one field's size, and 32 MB).
//
//   channel_flow [--small] [--grid NIxNJxNK]... [--settings default|block|both]
//                [--threads 1,2,4,8,all] [--iterations N] [--repeat R] [--busy CPU]
//
//   --grid        cells along, across and over the depth (repeatable;
//                 default 100x20x10 and 200x40x20, --small the first only)
//   --settings    default: the solver's defaults; block: block correction
//                 on the pressure correction (K 5 0 0 0 1 0 0) with
//                 K 3 0.8 0.8 0.8 0.3 0.7 0.7; both (default)
//   --threads     thread counts (KVORA_THREADS), "all" for every core
//                 (default 1,2,4,8,all)
//   --iterations  stop after N outer iterations (for the time per
//                 iteration of a slow case); default: run to convergence
//   --repeat      runs of each combination, to see the spread (default 1)
//   --busy        keeps processor CPU busy with another process (a busy
//                 loop) from before the first run to after the last, as a
//                 build or a browser would on a user's desktop; repeatable
//
// Each run is a process of its own (the program itself, started with
// KVORA_THREADS set), so that the thread count is read as the runner reads
// it and the peak memory is that of the one run.
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "flow/WaterSolve.h"
#include "flow/prepareCase.h"
#include "model/files.h"
#include "model/flags.h"
#include "model/flowfields.h"
#include "model/kread.h"
#include "model/kyalloc.h"
#include "model/settings.h"
#include "model/solverthreads.h"
#include "model/status.h"

extern char** environ;

namespace {

struct Grid {
  int ni, nj, nk;
  double cells() const { return static_cast<double>(ni) * nj * nk; }
};

// Triad a = b + s c over three arrays of n doubles, split over the solver's
// threads as the solver splits its loops; bytes moved per second, best of 20.
double triadBandwidth(std::size_t n) {
  std::vector<double> a(n), b(n, 1.0), c(n, 2.0);
  double* pa = a.data();
  const double *pb = b.data(), *pc = c.data();
  const long count = static_cast<long>(n);
  double best = 1e30;
  for (int rep = 0; rep < 20; ++rep) {
    auto t0 = std::chrono::steady_clock::now();
#pragma omp parallel for schedule(static) num_threads(solverThreads())
    for (long m = 0; m < count; ++m) pa[m] = pb[m] + 0.5 * pc[m];
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  if (a[n / 2] != 2.0) std::printf("triad check failed: %g\n", a[n / 2]);
  return 3.0 * 8.0 * static_cast<double>(n) / best;
}

void writeCase(const std::string& dir, const Grid& g, bool block, int iterations) {
  std::filesystem::create_directories(dir);
  std::ofstream control(dir + "/control", std::ios::binary);
  control << "T   straight channel benchmark\n";
  control << "G 1 " << g.ni + 1 << " " << g.nj + 1 << " " << g.nk + 1 << " 0\n";
  control << "G 3";
  for (int k = 0; k <= g.nk; ++k) control << " " << 100.0 * k / g.nk;
  control << "\nW 1 42.8 10.0 1.0\n";
  control << "W 2 3 1 " << g.ni / 2 + 1 << " " << g.ni + 1 << "\n";
  control << "K 1 " << (iterations > 0 ? iterations : 20000) << " 99999\nK 2 0 1\nF 16 0.05\n";
  if (block) control << "K 3 0.8 0.8 0.8 0.3 0.7 0.7\nK 5 0 0 0 1 0 0\n";
  std::ofstream nodes(dir + "/koordina", std::ios::binary);
  for (int i = 1; i <= g.ni + 1; ++i)
    for (int j = 1; j <= g.nj + 1; ++j)
      nodes << i << " " << j << " " << 100.0 * (i - 1) / g.ni << " " << 10.0 * (j - 1) / g.nj << " 0.0\n";
}

// The times of the iteration reports ("<iter> ResMax: ..."): the time per
// iteration is taken between the first and the last report, without the
// set-up before the first iteration and the result written after the last.
std::chrono::steady_clock::time_point firstReport, lastReport;
int reports = 0;

void recordReport(const MonitorSnapshot& s) {
  if (std::strstr(s.message, "ResMax") == nullptr) return;
  lastReport = std::chrono::steady_clock::now();
  if (reports++ == 0) firstReport = lastReport;
}

long peakKilobytes() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// One run in this process; prints one line for the parent:
//   run <iterations> <seconds> <seconds per iteration> <peak kB> <triad field B/s> <triad memory B/s>
//       <converged> <message>
int runOne(const Grid& g, bool block, int iterations) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("kvora-bench-" + std::to_string(getpid()))).string();
  writeCase(dir, g, block, iterations);
  setCaseFolder(dir);
  releaseArrays();
  prepareCase();
  gFlagFlow = 1;
  setMonitorSink(recordReport);
  auto t0 = std::chrono::steady_clock::now();
  WaterSolve();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  const long peak = peakKilobytes();
  // The run log tells whether the flow converged (the message then reports
  // the written result).
  std::ifstream logFile(dir + "/boogie", std::ios::binary);
  const std::string logText((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  const bool converged = logText.find("Solution converged") != std::string::npos;
  const int done = Iter < iterGlobalMax ? Iter : iterGlobalMax;
  const double perIteration =
      reports > 1 ? std::chrono::duration<double>(lastReport - firstReport).count() / (reports - 1) : seconds / done;
  // The reference: one field's size (in cache, as the solver's rows mostly
  // are) and 32 MB arrays (main memory).
  const double field = triadBandwidth(static_cast<std::size_t>((g.ni + 4) * (g.nj + 4) * (g.nk + 4)));
  const double memory = triadBandwidth(std::size_t{1} << 22);
  std::filesystem::remove_all(dir);
  std::printf("run %d %.6f %.6e %ld %.6e %.6e %d %s\n", done, seconds, perIteration, peak, field, memory,
              converged ? 1 : 0, mc_message);
  return 0;
}

struct Result {
  bool ok = false;
  int iterations = 0;
  double seconds = 0, perIteration = 0, field = 0, memory = 0;
  long peak = 0;
  int converged = 0;
};

Result spawnRun(const char* self, const Grid& g, bool block, int iterations, int threads) {
  int out[2];
  Result r;
  if (pipe(out) != 0) return r;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  const std::string gridText = std::to_string(g.ni) + "x" + std::to_string(g.nj) + "x" + std::to_string(g.nk);
  const std::string iterText = std::to_string(iterations);
  std::vector<std::string> args = {self, "--run", gridText, block ? "block" : "default", iterText};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "KVORA_THREADS=", 14) != 0) env.emplace_back(*e);
  env.push_back("KVORA_THREADS=" + std::to_string(threads));
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid;
  const int started = posix_spawn(&pid, self, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (started != 0) return r;
  int status = 0;
  waitpid(pid, &status, 0);
  const auto at = text.rfind("run ");
  if (at == std::string::npos) return r;
  r.ok = std::sscanf(text.c_str() + at, "run %d %lf %lf %ld %lf %lf %d", &r.iterations, &r.seconds, &r.perIteration,
                     &r.peak, &r.field, &r.memory, &r.converged) == 7;
  return r;
}

// A process that keeps processor cpu busy until it is stopped (or this
// process ends); its id, or -1.
pid_t startBusyLoop(int cpu) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) std::fprintf(stderr, "cannot keep processor %d busy\n", cpu);
  for (;;) asm volatile("" ::: "memory");
}

void stopBusyLoop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

bool parseGrid(const char* text, Grid& g) {
  return std::sscanf(text, "%dx%dx%d", &g.ni, &g.nj, &g.nk) == 3 && g.ni >= 2 && g.nj >= 2 && g.nk >= 2;
}

int usage() {
  std::fprintf(stderr,
               "usage: channel_flow [--small] [--grid NIxNJxNK]... [--settings default|block|both]\n"
               "                    [--threads 1,2,4,8,all] [--iterations N] [--repeat R] [--busy CPU]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--run") == 0) {
    Grid g;
    if (!parseGrid(argv[2], g)) return usage();
    return runOne(g, std::strcmp(argv[3], "block") == 0, std::atoi(argv[4]));
  }
  std::vector<Grid> grids;
  bool small = false;
  std::string settings = "both", threadList = "1,2,4,8,all";
  int iterations = 0, repeat = 1;
  std::vector<int> busy;
  for (int a = 1; a < argc; ++a) {
    const bool more = a + 1 < argc;
    if (std::strcmp(argv[a], "--small") == 0) {
      small = true;
    } else if (std::strcmp(argv[a], "--grid") == 0 && more) {
      Grid g;
      if (!parseGrid(argv[++a], g)) return usage();
      grids.push_back(g);
    } else if (std::strcmp(argv[a], "--settings") == 0 && more) {
      settings = argv[++a];
      if (settings != "default" && settings != "block" && settings != "both") return usage();
    } else if (std::strcmp(argv[a], "--threads") == 0 && more) {
      threadList = argv[++a];
    } else if (std::strcmp(argv[a], "--iterations") == 0 && more) {
      iterations = std::atoi(argv[++a]);
    } else if (std::strcmp(argv[a], "--repeat") == 0 && more) {
      repeat = std::max(1, std::atoi(argv[++a]));
    } else if (std::strcmp(argv[a], "--busy") == 0 && more) {
      char* end = nullptr;
      const long cpu = std::strtol(argv[++a], &end, 10);
      if (*end != '\0' || cpu < 0 || cpu >= CPU_SETSIZE) return usage();
      busy.push_back(static_cast<int>(cpu));
    } else {
      return usage();
    }
  }
  if (grids.empty()) {
    grids.push_back({100, 20, 10});
    if (!small) grids.push_back({200, 40, 20});
  }
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<int> threads;
  for (std::size_t p = 0; p < threadList.size();) {
    std::size_t q = threadList.find(',', p);
    if (q == std::string::npos) q = threadList.size();
    const std::string item = threadList.substr(p, q - p);
    const int n = item == "all" ? cores : std::atoi(item.c_str());
    if (n < 1) return usage();
    threads.push_back(n);
    p = q + 1;
  }
  std::vector<bool> blocks;
  if (settings != "block") blocks.push_back(false);
  if (settings != "default") blocks.push_back(true);

  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return 1;
  self[length] = '\0';

  std::vector<pid_t> loops;
  for (int cpu : busy) {
    loops.push_back(startBusyLoop(cpu));
    std::printf("processor %d kept busy by another process\n", cpu);
  }
  std::printf("%-12s %-8s %7s %6s %10s %9s %12s %11s %12s %12s\n", "cells", "settings", "threads", "conv", "iterations",
              "seconds", "us/iter/cell", "speed-up", "bytes/cell", "triad GB/s");
  std::printf("%-12s %-8s %7s %6s %10s %9s %12s %11s %12s %12s\n", "", "", "", "", "", "", "", "(to 1st)", "",
              "field/memory");
  for (const Grid& g : grids)
    for (bool block : blocks) {
      double firstSeconds = 0;
      for (std::size_t t = 0; t < threads.size(); ++t)
        for (int rep = 0; rep < repeat; ++rep) {
          const Result r = spawnRun(self, g, block, iterations, threads[t]);
          char name[32];
          std::snprintf(name, sizeof name, "%dx%dx%d", g.ni, g.nj, g.nk);
          if (!r.ok) {
            std::printf("%-12s %-8s %7d   run failed\n", name, block ? "block" : "default", threads[t]);
            continue;
          }
          if (t == 0 && rep == 0) firstSeconds = r.seconds;
          std::printf("%-12s %-8s %7d %6s %10d %9.2f %12.3f %10.2fx %12.0f %5.1f/%5.1f\n", name,
                      block ? "block" : "default", threads[t], r.converged ? "yes" : "no", r.iterations, r.seconds,
                      1e6 * r.perIteration / g.cells(), firstSeconds / r.seconds,
                      1024.0 * static_cast<double>(r.peak) / g.cells(), r.field * 1e-9, r.memory * 1e-9);
          std::fflush(stdout);
        }
    }
  for (pid_t pid : loops) stopBusyLoop(pid);
  return 0;
}
