/*
 * Hands posted messages, paints and timer ticks to a thread, and supplies the clock that the
 * timers run on. Callers add work under the queue's lock, then notify the condition variable and
 * call the wake hook with that lock released; get and tryGet both choose the next message through
 * takeLocked. A global list of live queues lets a step of the test clock wake each of them. Where
 * both locks are held, the list's is taken before the queue's.
 */
#include "platform/pmqueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>

#include "platform/pmtest.h"

namespace pm {

namespace {

std::atomic<bool> testClock{false};
std::atomic<std::int64_t> testNow{0};

// Every live queue, so that a step of the test clock wakes them all. Never
// destroyed: window threads may still run while the program ends.
struct QueueList {
  std::mutex m;
  std::set<MessageQueue*> queues;
};
QueueList& queueList() {
  static QueueList* list = new QueueList;
  return *list;
}

std::int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

std::int64_t clockNow() { return testClock.load() ? testNow.load() : steadyMs(); }

namespace test {

void useTestClock(bool on) {
  testClock.store(on);
  // Moves no time, but wakes the waiting threads so that they choose their kind of wait again by
  // the clock now in force.
  advanceClock(0);
}

void advanceClock(std::int64_t ms) {
  testNow.fetch_add(ms);
  QueueList& list = queueList();
  std::lock_guard<std::mutex> hold(list.m);
  // The list stays locked during these calls, so no queue can finish its destruction meanwhile.
  // Wake hooks run under that lock too, so a hook must not create or destroy a queue.
  for (MessageQueue* q : list.queues) q->clockMoved();
}

}  // namespace test

MessageQueue::MessageQueue() {
  QueueList& list = queueList();
  std::lock_guard<std::mutex> hold(list.m);
  list.queues.insert(this);
}

MessageQueue::~MessageQueue() {
  QueueList& list = queueList();
  std::lock_guard<std::mutex> hold(list.m);
  list.queues.erase(this);
}

void MessageQueue::post(const Qmsg& msg) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> hold(m_);
    posted_.push_back(msg);
    // Copied under the lock because setWakeHook may replace it, and called after unlocking so that
    // the hook may use this queue itself.
    wake = wake_;
  }
  ready_.notify_one();
  if (wake) wake();
}

// The caller holds m_. When nothing is handed out, nextDue ends as the earliest due time: at clock
// 100, timers due at 150 and 120 set it to 150, then to 120.
bool MessageQueue::takeLocked(Qmsg& out, std::int64_t& nextDue) {
  nextDue = -1;
  if (!posted_.empty()) {
    out = posted_.front();
    posted_.pop_front();
    return true;
  }
  if (!invalid_.empty()) {
    out = Qmsg{invalid_.front(), WM_PAINT, 0, 0};
    return true;  // stays invalid until the paint validates it
  }
  if (timers_.empty()) return false;
  std::int64_t now = clockNow();
  for (Timer& t : timers_) {
    // With an interval of 100, a timer due at 200 but served at 450 is next due at 550; the ticks
    // for 300 and 400 are dropped.
    if (t.due <= now) {
      // The next tick counts from now: a late timer fires once.
      t.due = now + t.interval;
      out = Qmsg{t.hwnd, WM_TIMER, t.id, 0};
      return true;
    }
    if (nextDue < 0 || t.due < nextDue) nextDue = t.due;
  }
  return false;
}

bool MessageQueue::tryGet(Qmsg& out, std::int64_t& nextDue) {
  std::lock_guard<std::mutex> hold(m_);
  return takeLocked(out, nextDue);
}

bool MessageQueue::get(Qmsg& out) {
  std::unique_lock<std::mutex> hold(m_);
  for (;;) {
    std::int64_t nextDue;
    if (takeLocked(out, nextDue)) {
      waiting_ = false;
      return out.msg != WM_QUIT;
    }
    waiting_ = true;
    idleCv_.notify_all();
    // Under the test clock a timer becomes due only by a clock step, which notifies ready_, so a
    // wait in real time would serve no purpose.
    if (nextDue < 0 || testClock.load()) {
      ready_.wait(hold);
    } else {
      std::int64_t delay = nextDue - clockNow();
      ready_.wait_for(hold, std::chrono::milliseconds(delay > 0 ? delay : 0));
    }
  }
}

void MessageQueue::invalidate(Hwnd w) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> hold(m_);
    // A window is marked once however often it is invalidated; the call that set the mark has
    // already woken the thread.
    if (std::find(invalid_.begin(), invalid_.end(), w) != invalid_.end()) return;
    invalid_.push_back(w);
    wake = wake_;
  }
  ready_.notify_one();
  if (wake) wake();
}

void MessageQueue::validate(Hwnd w) {
  std::lock_guard<std::mutex> hold(m_);
  invalid_.erase(std::remove(invalid_.begin(), invalid_.end(), w), invalid_.end());
}

bool MessageQueue::isInvalid(Hwnd w) {
  std::lock_guard<std::mutex> hold(m_);
  return std::find(invalid_.begin(), invalid_.end(), w) != invalid_.end();
}

void MessageQueue::startTimer(Hwnd w, unsigned id, std::uint32_t ms) {
  std::function<void()> wake;
  {
    std::lock_guard<std::mutex> hold(m_);
    std::int64_t due = clockNow() + ms;
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == w && t.id == id; });
    if (it != timers_.end()) {
      it->interval = ms;
      it->due = due;
    } else {
      timers_.push_back(Timer{w, id, ms, due});
    }
    // The thread may be sleeping towards a later timer, or with no limit, so it has to wake and
    // work out its wait again.
    wake = wake_;
  }
  ready_.notify_one();
  if (wake) wake();
}

bool MessageQueue::stopTimer(Hwnd w, unsigned id) {
  std::lock_guard<std::mutex> hold(m_);
  auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == w && t.id == id; });
  if (it == timers_.end()) return false;
  timers_.erase(it);
  return true;
}

void MessageQueue::forget(Hwnd w) {
  std::lock_guard<std::mutex> hold(m_);
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == w; }),
                timers_.end());
  invalid_.erase(std::remove(invalid_.begin(), invalid_.end(), w), invalid_.end());
  posted_.erase(std::remove_if(posted_.begin(), posted_.end(), [&](const Qmsg& q) { return q.hwnd == w; }),
                posted_.end());
}

void MessageQueue::setWakeHook(std::function<void()> hook) {
  std::lock_guard<std::mutex> hold(m_);
  wake_ = std::move(hook);
}

// The caller holds m_. A post leaves waiting_ set until the thread takes the message, so the flag
// alone does not prove idleness and the pending work is checked as well.
bool MessageQueue::quietLocked() {
  if (!waiting_ || !posted_.empty() || !invalid_.empty()) return false;
  std::int64_t now = clockNow();
  for (const Timer& t : timers_)
    if (t.due <= now) return false;
  return true;
}

bool MessageQueue::waitIdle(int limitMs) {
  std::unique_lock<std::mutex> hold(m_);
  return idleCv_.wait_for(hold, std::chrono::milliseconds(limitMs), [&] { return quietLocked(); });
}

void MessageQueue::clockMoved() {
  std::function<void()> wake;
  {
    // The lock does more than guard the hook: a thread in get holds it from its look at the timers
    // until it sleeps, so the notification cannot fall between the two and be lost.
    std::lock_guard<std::mutex> hold(m_);
    wake = wake_;
  }
  ready_.notify_one();
  if (wake) wake();
}

}  // namespace pm
