// A fatal end inside a solver loop: the notice is called where it cannot
// wait forever for the thread that started the loop.
#include <cstdio>

#include "model/fatal.h"
#include "model/parallel.h"
#include "model/solverthreads.h"
#include <gtest/gtest.h>

namespace {

void printNotice(int code) { std::fprintf(stderr, "notice of %d\n", code); }

TEST(FatalExitDeathTest, InsideAParallelLoopTheNoticeIsCalledWhereItCannotHang) {
  struct Case {
    const char* name;
    FatalNoticeWaits waits;
    int failingPlane;  // of 1..8 on 4 threads: 1 on the thread that started the loop, 8 on the last
    const char* stderrRe;
  };
  const Case cases[] = {
      {"a waiting notice, another thread of the team", FatalNoticeWaits::ForAnotherThread, 8,
       "KVORA stops with exit code -3 on a thread of a solver loop's team; the reason is in the log 'boogie'"},
      {"a waiting notice, the thread that started the loop", FatalNoticeWaits::ForAnotherThread, 1,
       "notice of -3"},
      {"a notice that does not wait, another thread of the team", FatalNoticeWaits::No, 8, "notice of -3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto child = [&] {
      setFatalNotice(printNotice, c.waits);
      setSolverThreads(4);
      forEachPlane(1, 8, [&](int i) {
        if (i == c.failingPlane) fatal_exit(-3);
      });
      std::_Exit(99);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(256 - 3), c.stderrRe);
  }
}

}  // namespace
