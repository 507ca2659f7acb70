// The message queue of a window thread and the layer's clock.
//
// A queue hands out, in this order: posted messages (first in, first out),
// then a WM_PAINT for an invalid window, then one WM_TIMER for each timer that
// is due (a late timer fires once, never a backlog); otherwise its thread
// waits. No Qt is used here; posting never waits for the receiving thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/pmtypes.h"

namespace pm {

// Milliseconds of the layer's clock: the steady clock, or the test clock
// while tests drive it (test::useTestClock).
std::int64_t clockNow();

class MessageQueue {
 public:
  MessageQueue();
  ~MessageQueue();
  MessageQueue(const MessageQueue&) = delete;
  MessageQueue& operator=(const MessageQueue&) = delete;

  // Appends a message; never waits for the receiver.
  void post(const Qmsg& m);
  // The next message, waiting for one. False when it is WM_QUIT.
  bool get(Qmsg& out);
  // The next message when one is ready now; `nextDue` gets the clock time of
  // the next timer (or -1) when none is ready.
  bool tryGet(Qmsg& out, std::int64_t& nextDue);

  void invalidate(Hwnd w);
  void validate(Hwnd w);
  bool isInvalid(Hwnd w);

  void startTimer(Hwnd w, unsigned id, std::uint32_t ms);
  bool stopTimer(Hwnd w, unsigned id);
  // Forgets the window: its timers, its invalid mark and its queued messages.
  void forget(Hwnd w);

  // Called (outside the queue's lock) after every post and clock step, for
  // a queue whose thread waits elsewhere (the GUI thread's event loop).
  void setWakeHook(std::function<void()> hook);

  // Tests: waits until the thread waits in get with nothing to hand out.
  // False when that did not happen within the limit.
  bool waitIdle(int limitMs);

  // The test clock moved: wake the thread to look at its timers.
  void clockMoved();

 private:
  struct Timer {
    Hwnd hwnd;
    unsigned id;
    std::uint32_t interval;
    std::int64_t due;
  };
  bool takeLocked(Qmsg& out, std::int64_t& nextDue);
  bool quietLocked();

  std::mutex m_;
  std::condition_variable ready_, idleCv_;
  std::deque<Qmsg> posted_;
  std::vector<Hwnd> invalid_;
  std::vector<Timer> timers_;
  bool waiting_ = false;
  std::function<void()> wake_;
};

}  // namespace pm
