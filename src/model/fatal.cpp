#include "model/fatal.h"

#include <omp.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

std::atomic<FatalNotice> fatalNotice{nullptr};
std::atomic<bool> noticeWaits{true};

// True on a thread of a parallel loop's team other than the one that started
// the loop, at any depth of nesting.
bool onTeamThread() {
  for (int level = omp_get_level(); level > 0; --level)
    if (omp_get_ancestor_thread_num(level) != 0) return true;
  return false;
}

}  // namespace

void setFatalNotice(FatalNotice notice, FatalNoticeWaits waits) {
  noticeWaits.store(waits == FatalNoticeWaits::ForAnotherThread);
  fatalNotice.store(notice);
}

void fatal_exit(int code) {
  std::fflush(nullptr);
  if (FatalNotice notice = fatalNotice.load()) {
    // The thread that started the loop may hold the model lock while it
    // waits for this one at the loop's end: a notice that waits for another
    // thread, which may need the lock (the desktop program's box), would
    // wait forever.
    if (noticeWaits.load() && onTeamThread())
      std::fprintf(stderr,
                   "KVORA stops with exit code %d on a thread of a solver loop's team; the reason is in the log "
                   "'boogie'\n",
                   code);
    else
      notice(code);
    std::fflush(nullptr);
  }
  std::_Exit(code);
}
