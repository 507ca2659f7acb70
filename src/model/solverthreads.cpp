#include "model/solverthreads.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include <omp.h>

#include "model/files.h"

namespace {

// The whole number that the text holds, else nullopt (also beyond the range
// of long).
std::optional<long> wholeNumber(const char* text) {
  // strtol would skip leading white space: a blank before the number is
  // refused as one after it is.
  if (!text || std::isspace(static_cast<unsigned char>(*text))) return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno == ERANGE) return std::nullopt;
  return n;
}

// A setting's text as a warning line shows it: quoted, control characters
// as '?', cut after 40 characters.
std::string quoted(const char* text) {
  std::string s = "\"";
  for (const char* c = text; *c; ++c) {
    if (c - text == 40) {
      s += "...";
      break;
    }
    s += static_cast<unsigned char>(*c) < ' ' ? '?' : *c;
  }
  return s + "\"";
}

std::vector<std::string> words(const std::string& line, char separator) {
  std::vector<std::string> out;
  std::string word;
  std::istringstream in(line);
  while (std::getline(in, word, separator)) out.push_back(word);
  return out;
}

std::optional<std::string> readWholeFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The CPU limit of one cgroup directory (0 for none or an unreadable file).
int cgroupDirectoryLimit(const std::string& dir, bool v2, const FileReader& read) {
  if (v2) {
    const std::optional<std::string> max = read(dir + "/cpu.max");
    if (!max) return 0;
    std::istringstream in(*max);
    std::string quota;
    long long period = 100000;
    in >> quota >> period;
    if (quota == "max") return 0;
    const std::optional<long> q = wholeNumber(quota.c_str());
    return q ? cpusOfQuota(double(*q), double(period)) : 0;
  }
  const std::optional<std::string> quota = read(dir + "/cpu.cfs_quota_us");
  const std::optional<std::string> period = read(dir + "/cpu.cfs_period_us");
  if (!quota || !period) return 0;
  return cpusOfQuota(std::atof(quota->c_str()), std::atof(period->c_str()));
}

}  // namespace

int cpusOfQuota(double quota, double period) {
  if (!(quota > 0.0) || !(period > 0.0)) return 0;
  const double cpus = quota / period;
  if (cpus >= double(MaxSolverThreads)) return MaxSolverThreads;
  const int whole = static_cast<int>(cpus);
  return std::max(1, whole < cpus ? whole + 1 : whole);
}

int cgroupCpuLimit(const std::string& procCgroup, const std::string& mountinfo, const FileReader& read) {
  // The mounts of the unified hierarchy (v2) and of the v1 hierarchy that
  // holds the cpu controller: the cgroup mounted there and where.
  struct Mount {
    bool v2;
    std::string root, point;
  };
  std::vector<Mount> mounts;
  std::istringstream mi(mountinfo);
  for (std::string line; std::getline(mi, line);) {
    const std::vector<std::string> f = words(line, ' ');
    const auto dash = std::find(f.begin(), f.end(), "-");
    if (f.size() < 5 || dash == f.end() || f.end() - dash < 4) continue;
    const std::string& type = dash[1];
    if (type == "cgroup2") {
      mounts.push_back({true, f[3], f[4]});
    } else if (type == "cgroup") {
      const std::vector<std::string> options = words(dash[3], ',');
      if (std::find(options.begin(), options.end(), "cpu") != options.end()) mounts.push_back({false, f[3], f[4]});
    }
  }
  int limit = 0;
  std::istringstream pc(procCgroup);
  for (std::string line; std::getline(pc, line);) {
    // hierarchy:controllers:path; the unified hierarchy is 0 with no controllers.
    const std::size_t first = line.find(':'), second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    const std::vector<std::string> names = words(controllers, ',');
    const bool v2 = line.compare(0, first, "0") == 0 && controllers.empty();
    if (!v2 && std::find(names.begin(), names.end(), "cpu") == names.end()) continue;
    for (const Mount& m : mounts) {
      if (m.v2 != v2) continue;
      // The cgroup's directory under the mount; a cgroup outside the mounted
      // one (a namespace that hides it) is taken as the mounted one.
      std::string dir = m.point;
      if (m.root == "/")
        dir += path;
      else if (path.compare(0, m.root.size(), m.root) == 0 &&
               (path.size() == m.root.size() || path[m.root.size()] == '/'))
        dir += path.substr(m.root.size());
      while (dir.size() > m.point.size() && dir.back() == '/') dir.pop_back();
      // The cgroup and each parent up to the mount: the smallest quota holds.
      for (;;) {
        const int n = cgroupDirectoryLimit(dir, v2, read);
        if (n > 0 && (limit == 0 || n < limit)) limit = n;
        if (dir.size() <= m.point.size()) break;
        dir.erase(std::max(dir.rfind('/'), m.point.size()));
      }
    }
  }
  return limit;
}

bool solverThreadsBound() { return omp_get_proc_bind() != omp_proc_bind_false && omp_get_num_places() > 0; }

std::vector<int> processCpuIds() {
  std::vector<int> ids;
  if (solverThreadsBound()) {
    // The runtime has bound this thread to its first place already: the
    // CPUs of the process are those of all its places.
    for (int p = 0; p < omp_get_num_places(); ++p) {
      std::vector<int> procs(std::max(omp_get_place_num_procs(p), 0));
      omp_get_place_proc_ids(p, procs.data());
      ids.insert(ids.end(), procs.begin(), procs.end());
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    if (!ids.empty()) return ids;
  }
  // The mask of the process (its main thread), grown until it holds every CPU
  // of the machine.
  for (int size = 1024; size <= (1 << 20) && ids.empty(); size *= 4) {
    cpu_set_t* set = CPU_ALLOC(size);
    if (!set) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(size);
    CPU_ZERO_S(bytes, set);
    if (sched_getaffinity(getpid(), bytes, set) == 0) {
      for (int cpu = 0; cpu < size; ++cpu)
        if (CPU_ISSET_S(cpu, bytes, set)) ids.push_back(cpu);
    } else if (errno != EINVAL) {
      size = 1 << 20;  // no mask to be had
    }
    CPU_FREE(set);
  }
  return ids;
}

int availableCpus() {
  int cpus = static_cast<int>(processCpuIds().size());
  if (cpus <= 0) cpus = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  const int quota = cgroupCpuLimit(readWholeFile("/proc/self/cgroup").value_or(""),
                                   readWholeFile("/proc/self/mountinfo").value_or(""), readWholeFile);
  return quota > 0 ? std::min(cpus, quota) : cpus;
}

ThreadSettings threadSettings(const char* threadsText, const char* cellsText, int cpus) {
  ThreadSettings s;
  s.cpus = std::max(1, cpus);
  s.threads = s.cpus;
  if (threadsText) {
    const std::optional<long> n = wholeNumber(threadsText);
    if (n && *n >= 1 && *n <= MaxSolverThreads) {
      s.threads = static_cast<int>(*n);
      s.threadsSet = true;
      if (s.threads > s.cpus)
        s.warnings.push_back(cformat("KVORA_THREADS=%d is more than the %d CPU%s this process may use: it is used "
                                     "as set",
                                     s.threads, s.cpus, s.cpus == 1 ? "" : "s"));
    } else {
      s.warnings.push_back(cformat("KVORA_THREADS=%s is not a whole number from 1 to %d: %d thread%s used instead, "
                                   "the CPUs this process may use",
                                   quoted(threadsText).c_str(), MaxSolverThreads, s.threads,
                                   s.threads == 1 ? " is" : "s are"));
    }
  }
  if (cellsText) {
    const std::optional<long> n = wholeNumber(cellsText);
    if (n && *n >= 1)
      s.cellsPerThread = *n;
    else
      s.warnings.push_back(cformat("KVORA_CELLS_PER_THREAD=%s is not a whole number of 1 or more: %ld cells per "
                                   "thread are used instead",
                                   quoted(cellsText).c_str(), s.cellsPerThread));
  }
  return s;
}

const ThreadSettings& environmentThreadSettings() {
  // Read once: every loop of a run computes with the same team, and each
  // warning is said once.
  static const ThreadSettings settings = [] {
    ThreadSettings s = threadSettings(std::getenv("KVORA_THREADS"), std::getenv("KVORA_CELLS_PER_THREAD"),
                                      availableCpus());
    for (const std::string& line : s.warnings) std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    return s;
  }();
  return settings;
}

namespace {
std::atomic<int> chosenThreads{0};
}

int solverThreads() {
  const int chosen = chosenThreads.load(std::memory_order_relaxed);
  return chosen > 0 ? chosen : environmentThreadSettings().threads;
}

void setSolverThreads(int n) { chosenThreads.store(n > 0 ? n : 0, std::memory_order_relaxed); }

namespace {
std::atomic<int> heldThreads{0};
}  // namespace

void holdSolverTeam(int n) { heldThreads.store(n > 0 ? n : 0, std::memory_order_relaxed); }

int solverTeam(double cells) {
  int team = solverThreads();
  if (chosenThreads.load(std::memory_order_relaxed) == 0) {
    const double useful = cells / static_cast<double>(environmentThreadSettings().cellsPerThread);
    if (useful < team) team = std::max(1, static_cast<int>(useful));
  }
  const int held = heldThreads.load(std::memory_order_relaxed);
  return held > 0 ? std::min(team, held) : team;
}

std::string solverTeamReport(double cells) {
  const ThreadSettings& s = environmentThreadSettings();
  const int team = solverTeam(cells);
  std::string why;
  if (chosenThreads.load(std::memory_order_relaxed) > 0)
    why = "chosen by the program; ";
  else if (s.threadsSet)
    why = cformat("KVORA_THREADS=%d; ", s.threads);
  why += cformat("%d CPU%s available", s.cpus, s.cpus == 1 ? "" : "s");
  if (chosenThreads.load(std::memory_order_relaxed) == 0)
    why += s.cellsPerThread == 1 ? std::string("; at most one thread per cell")
                                 : cformat("; at most one thread per %ld cells", s.cellsPerThread);
  return cformat("solver team: %d thread%s for %.0f cells (%s)", team, team == 1 ? "" : "s", cells, why.c_str());
}
