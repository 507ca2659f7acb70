// A thread that asks for the model lock again and again while a computation
// runs on another thread, as a window or a menu command would, and counts
// for every request how many of the computation's steps ended while the
// request waited. The computation reports each step through show, holding
// the model lock, with the step's number in the message line; counting steps
// instead of time keeps the measure free of how the machine schedules the
// threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "model/flags.h"
#include "model/status.h"

class ModelLockProbe {
 public:
  // `stepOf` reads the step's number from a report's message line, -1 for
  // a report that is no step's (one step may report several times).
  explicit ModelLockProbe(int (*stepOf)(const char* message)) {
    state() = State{stepOf};
    setMonitorSink(countStep);
  }
  ~ModelLockProbe() { setMonitorSink(nullptr); }

  // Runs `computation` on a thread of its own and asks for the model lock
  // until it has returned.
  template <class F>
  void run(F computation) {
    std::atomic<bool> running{true};
    // The probe holds the model when the computation starts, so that the
    // computation cannot run to its end before the probe has asked once,
    // however late the machine schedules the probe.
    std::unique_lock<ModelLock> first(modelLock);
    std::thread worker([&] {
      computation();
      running = false;
    });
    while (running && modelLock.waiting() == 0) std::this_thread::yield();
    first.unlock();
    while (running) {
      std::lock_guard model(modelLock);
      worst = std::max(worst, state().waited);
      state().waited = 0;
      ++turns;
    }
    worker.join();
  }

  int worst = 0;  // most steps that ended while one request waited
  int turns = 0;  // requests served during the run

 private:
  // Guarded by the model lock: the computation counts while it holds it, the
  // probe reads and clears the count while it holds it.
  struct State {
    int (*stepOf)(const char*) = nullptr;
    int lastStep = -1;
    int waited = 0;
  };
  static State& state() {
    static State s;
    return s;
  }
  static void countStep(const MonitorSnapshot& report) {
    if (!modelLock.heldByCurrentThread()) return;
    State& s = state();
    const int step = s.stepOf(report.message);
    if (step < 0 || step == s.lastStep) return;
    s.lastStep = step;
    if (modelLock.waiting() > 0) ++s.waited;
  }
};
