/*
 * Holds the notice in an atomic pointer, so one thread may set it while another is failing.
 */
#include "model/fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<FatalNotice> fatalNotice{nullptr};
}

void setFatalNotice(FatalNotice notice) { fatalNotice.store(notice); }

void fatal_exit(int code) {
  std::fflush(nullptr);
  if (FatalNotice notice = fatalNotice.load()) {
    notice(code);
    std::fflush(nullptr);
  }
  std::_Exit(code);
}
