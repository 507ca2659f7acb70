// The solver team from the environment and the CPUs the process may use.
#include <sched.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "model/solverthreads.h"
#include <gtest/gtest.h>

namespace {

// Each setting is taken or refused aloud: a value that is not used gives one
// line naming it and what is used instead; a team above the CPUs is used as
// given and said. On a process that may use 4 CPUs.
TEST(ThreadSettings, TakenOrRefusedAloud) {
  struct Case {
    const char* threads;  // KVORA_THREADS (null: unset)
    const char* cells;    // KVORA_CELLS_PER_THREAD
    int team;
    long cellsPerThread;
    std::vector<std::string> warnings;
  };
  const std::string bad = " is not a whole number from 1 to 1024: 4 threads are used instead, the CPUs this process "
                          "may use";
  const std::string badCells = " is not a whole number of 1 or more: 4000 cells per thread are used instead";
  const Case cases[] = {
      {nullptr, nullptr, 4, 4000, {}},
      {"3", "250", 3, 250, {}},
      {"4", "1", 4, 1, {}},
      {"1", nullptr, 1, 4000, {}},
      {"0", nullptr, 4, 4000, {"KVORA_THREADS=\"0\"" + bad}},
      {"-3", nullptr, 4, 4000, {"KVORA_THREADS=\"-3\"" + bad}},
      {"abc", nullptr, 4, 4000, {"KVORA_THREADS=\"abc\"" + bad}},
      {"1.5", nullptr, 4, 4000, {"KVORA_THREADS=\"1.5\"" + bad}},
      {"", nullptr, 4, 4000, {"KVORA_THREADS=\"\"" + bad}},
      {"8 ", nullptr, 4, 4000, {"KVORA_THREADS=\"8 \"" + bad}},
      {" 4", nullptr, 4, 4000, {"KVORA_THREADS=\" 4\"" + bad}},  // refused as a trailing blank is
      {"\t2", nullptr, 4, 4000, {"KVORA_THREADS=\"?2\"" + bad}},
      {"100000", nullptr, 4, 4000, {"KVORA_THREADS=\"100000\"" + bad}},
      {"1025", nullptr, 4, 4000, {"KVORA_THREADS=\"1025\"" + bad}},
      {"99999999999999999999", nullptr, 4, 4000, {"KVORA_THREADS=\"99999999999999999999\"" + bad}},
      {"6", nullptr, 6, 4000,
       {"KVORA_THREADS=6 is more than the 4 CPUs this process may use: it is used as set"}},
      {"1024", nullptr, 1024, 4000,
       {"KVORA_THREADS=1024 is more than the 4 CPUs this process may use: it is used as set"}},
      {nullptr, "0", 4, 4000, {"KVORA_CELLS_PER_THREAD=\"0\"" + badCells}},
      {nullptr, "-1", 4, 4000, {"KVORA_CELLS_PER_THREAD=\"-1\"" + badCells}},
      {nullptr, "abc", 4, 4000, {"KVORA_CELLS_PER_THREAD=\"abc\"" + badCells}},
      {nullptr, " 250", 4, 4000, {"KVORA_CELLS_PER_THREAD=\" 250\"" + badCells}},
      {"two", "many", 4, 4000, {"KVORA_THREADS=\"two\"" + bad, "KVORA_CELLS_PER_THREAD=\"many\"" + badCells}},
      // A line stays one line, of a readable length.
      {"4\n5", nullptr, 4, 4000, {"KVORA_THREADS=\"4?5\"" + bad}},
      {"1234567890123456789012345678901234567890123", nullptr, 4, 4000,
       {"KVORA_THREADS=\"1234567890123456789012345678901234567890...\"" + bad}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("KVORA_THREADS ") + (c.threads ? c.threads : "unset") + ", KVORA_CELLS_PER_THREAD " +
                 (c.cells ? c.cells : "unset"));
    const ThreadSettings s = threadSettings(c.threads, c.cells, 4);
    EXPECT_EQ(s.threads, c.team);
    EXPECT_EQ(s.cellsPerThread, c.cellsPerThread);
    EXPECT_EQ(s.warnings, c.warnings);
  }
  EXPECT_EQ(threadSettings("abc", nullptr, 1).warnings.at(0),
            "KVORA_THREADS=\"abc\" is not a whole number from 1 to 1024: 1 thread is used instead, the CPUs this "
            "process may use");
}

// The CPU quota of the process's cgroup or of a parent of it, from the
// files of cgroup v2 and v1 (the hybrid layout of a machine that has both).
TEST(ThreadSettings, CgroupQuotaLimitsTheCpus) {
  const std::string v2Mount = "30 23 0:26 / /sys/fs/cgroup rw,nosuid - cgroup2 cgroup2 rw\n";
  const std::string hybridMounts =
      "36 27 0:32 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "37 36 0:33 / /sys/fs/cgroup/cpu rw,relatime - cgroup cgroup rw,cpu\n"
      "38 36 0:34 / /sys/fs/cgroup/cpuacct rw,relatime - cgroup cgroup rw,cpuacct\n"
      "46 36 0:42 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  struct Case {
    const char* name;
    std::string cgroup, mountinfo;
    std::map<std::string, std::string> files;
    int limit;
  };
  const Case cases[] = {
      {"v2, 2.5 CPUs", "0::/user.slice/run\n", v2Mount, {{"/sys/fs/cgroup/user.slice/run/cpu.max", "250000 100000\n"}},
       3},
      {"v2, no limit", "0::/user.slice/run\n", v2Mount, {{"/sys/fs/cgroup/user.slice/run/cpu.max", "max 100000\n"}}, 0},
      {"v2, a tenth of a CPU", "0::/\n", v2Mount, {{"/sys/fs/cgroup/cpu.max", "10000 100000\n"}}, 1},
      {"v2, the parent's quota is smaller",
       "0::/a/b\n",
       v2Mount,
       {{"/sys/fs/cgroup/a/b/cpu.max", "800000 100000"}, {"/sys/fs/cgroup/a/cpu.max", "200000 100000"}},
       2},
      {"v1 cpu beside cpuacct, no quota",
       "2:cpuacct:/\n1:cpu:/\n0::/\n",
       hybridMounts,
       {{"/sys/fs/cgroup/cpu/cpu.cfs_quota_us", "-1\n"}, {"/sys/fs/cgroup/cpu/cpu.cfs_period_us", "100000\n"}},
       0},
      {"v1 cpu, 3 CPUs",
       "2:cpuacct:/\n1:cpu:/job\n0::/\n",
       hybridMounts,
       {{"/sys/fs/cgroup/cpu/job/cpu.cfs_quota_us", "300000\n"},
        {"/sys/fs/cgroup/cpu/job/cpu.cfs_period_us", "100000\n"},
        {"/sys/fs/cgroup/cpuacct/job/cpu.cfs_quota_us", "100000\n"},
        {"/sys/fs/cgroup/cpuacct/job/cpu.cfs_period_us", "100000\n"}},
       3},
      {"v1 cpu,cpuacct, the container's own cgroup mounted",
       "4:cpu,cpuacct:/docker/c0ffee\n",
       "50 40 0:45 /docker/c0ffee /sys/fs/cgroup/cpu,cpuacct ro - cgroup cgroup rw,cpu,cpuacct\n",
       {{"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_quota_us", "150000"},
        {"/sys/fs/cgroup/cpu,cpuacct/cpu.cfs_period_us", "100000"}},
       2},
      {"no cgroup files", "0::/\n", v2Mount, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FileReader read = [&](const std::string& path) -> std::optional<std::string> {
      const auto f = c.files.find(path);
      if (f == c.files.end()) return std::nullopt;
      return f->second;
    };
    EXPECT_EQ(cgroupCpuLimit(c.cgroup, c.mountinfo, read), c.limit);
  }
}

// Without KVORA_THREADS the team is the CPUs of the affinity mask (as under
// taskset), within the cgroup's quota.
TEST(ThreadSettings, TheAffinityMaskLimitsTheCpus) {
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(getpid(), sizeof saved, &saved), 0);
  const int all = availableCpus();
  ASSERT_GE(all, 1);
  ASSERT_LE(all, CPU_COUNT(&saved));
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu)
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++n;
    }
  ASSERT_EQ(sched_setaffinity(getpid(), sizeof two, &two), 0);
  const int limited = availableCpus();
  ASSERT_EQ(sched_setaffinity(getpid(), sizeof saved, &saved), 0);
  EXPECT_EQ(limited, std::min(all, CPU_COUNT(&two)));
  EXPECT_EQ(threadSettings(nullptr, nullptr, limited).threads, limited);
}

}  // namespace

// The team watch's cap holds every loop to at most its threads, keeps the
// share of cells of a small loop, and lets the team go again.
TEST(SolverTeam, TheHeldCapKeepsTheShareOfCells) {
  setSolverThreads(8);
  EXPECT_EQ(solverTeam(1e9), 8);
  holdSolverTeam(3);
  EXPECT_EQ(solverTeam(1e9), 3);
  setSolverThreads(0);
  const int cells = static_cast<int>(environmentThreadSettings().cellsPerThread);
  EXPECT_EQ(solverTeam(1.5 * cells), 1);  // one thread's share, whatever the cap
  EXPECT_LE(solverTeam(1e9), 3);
  holdSolverTeam(0);
  EXPECT_EQ(solverTeam(1e9), solverThreads());
}
