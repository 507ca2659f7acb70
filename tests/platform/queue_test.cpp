// The message queue on its own: order of posted messages, paints and timers.
#include <thread>

#include <gtest/gtest.h>

#include "platform/pmqueue.h"
#include "platform/pmtest.h"

using namespace pm;

namespace {

// Each test feeds one queue with posts, paints and timers and checks what tryGet or get hands out,
// and in which order. Time is the test clock, which moves only through advanceClock, so a timer
// falls due at an exact step and no test has to sleep. SetUp switches that clock on and TearDown
// switches it off again, because the setting lies outside the queue and would carry over to other
// tests.
class QueueTest : public ::testing::Test {
 protected:
  void SetUp() override { test::useTestClock(true); }
  void TearDown() override { test::useTestClock(false); }

  // Everything the queue hands out now, as (message, mp1) pairs.
  std::vector<std::pair<Msg, Mp>> drain() {
    std::vector<std::pair<Msg, Mp>> out;
    Qmsg m;
    std::int64_t next;
    while (q.tryGet(m, next)) {
      out.emplace_back(m.msg, m.mp1);
      // An invalid window yields WM_PAINT again on every call, so without validate this loop would
      // not end.
      if (m.msg == WM_PAINT) q.validate(m.hwnd);
    }
    return out;
  }

  MessageQueue q;
  Hwnd w{100}, other{101};
};

TEST_F(QueueTest, PostedFirstInOrderThenPaintThenDueTimersOnce) {
  // The timer and the paint are requested before the posts, so the order expected below cannot
  // come from the order of the calls.
  q.startTimer(w, 982, 5000);
  q.invalidate(w);
  q.post(Qmsg{w, 999, 1, 0});
  q.post(Qmsg{w, WM_COMMAND, 401, 0});
  q.post(Qmsg{w, 999, 2, 0});
  test::advanceClock(60000);  // twelve intervals late: one tick, no backlog
  using P = std::pair<Msg, Mp>;
  EXPECT_EQ(drain(), (std::vector<P>{{999, 1}, {WM_COMMAND, 401}, {999, 2}, {WM_PAINT, 0}, {WM_TIMER, 982}}));

  // The next tick counts from the late one.
  test::advanceClock(4999);
  // The late tick came at 60000, so the next is due at 65000; this is 64999.
  EXPECT_TRUE(drain().empty());
  test::advanceClock(1);
  EXPECT_EQ(drain(), (std::vector<P>{{WM_TIMER, 982}}));
}

TEST_F(QueueTest, TimersStartRestartAndStop) {
  q.startTimer(w, 980, 2000);
  q.startTimer(w, 980, 100000);  // a new Start takes the new interval
  test::advanceClock(99999);
  // The first interval of 2000 is long past: the second start replaced that timer and did not add
  // another.
  EXPECT_TRUE(drain().empty());
  test::advanceClock(1);
  EXPECT_EQ(drain().size(), 1u);
  EXPECT_TRUE(q.stopTimer(w, 980));
  EXPECT_FALSE(q.stopTimer(w, 980));
  test::advanceClock(1000000);
  EXPECT_TRUE(drain().empty());
}

TEST_F(QueueTest, AnInvalidWindowPaintsOnceUntilValidated) {
  q.invalidate(w);
  q.invalidate(w);
  Qmsg m;
  std::int64_t next;
  ASSERT_TRUE(q.tryGet(m, next));
  EXPECT_EQ(m.msg, WM_PAINT);
  ASSERT_TRUE(q.tryGet(m, next));  // not painted yet: still invalid
  q.validate(w);
  EXPECT_FALSE(q.tryGet(m, next));
  // With no message and no timer left there is no next due time, which tryGet reports as -1.
  EXPECT_EQ(next, -1);
}

TEST_F(QueueTest, ForgetDropsTheWindowsMessagesAndTimers) {
  q.post(Qmsg{w, 999, 0, 0});
  q.post(Qmsg{other, 998, 0, 0});
  q.startTimer(w, 800, 100);
  q.invalidate(w);
  q.forget(w);
  // Well past the interval of 100, so a timer that survived forget would show up here.
  test::advanceClock(1000);
  using P = std::pair<Msg, Mp>;
  EXPECT_EQ(drain(), (std::vector<P>{{998, 0}}));
}

TEST_F(QueueTest, GetWaitsForAPostFromAnotherThreadAndEndsOnQuit) {
  std::vector<Msg> got;
  std::thread reader([&] {
    Qmsg m;
    while (q.get(m)) got.push_back(m.msg);
  });
  for (Msg k = 1000; k < 1100; ++k) q.post(Qmsg{w, k, 0, 0});
  // WM_QUIT queues behind the 100 messages, so get hands those out first and then returns false,
  // which ends the reader.
  q.post(Qmsg{w, WM_QUIT, 0, 0});
  // The reader fills got without a lock; it may be read only after the join.
  reader.join();
  ASSERT_EQ(got.size(), 100u);
  for (Msg k = 0; k < 100; ++k) EXPECT_EQ(got[k], 1000 + k);
}

TEST_F(QueueTest, AWaitingThreadWakesWhenTheTestClockReachesItsTimer) {
  q.startTimer(w, 982, 5000);
  Msg got = 0;
  std::thread reader([&] {
    Qmsg m;
    if (q.get(m)) got = m.msg;
  });
  // The reader must already be waiting when the clock moves. Otherwise it could find the timer due
  // at once, and the wake-up would go untested.
  ASSERT_TRUE(q.waitIdle(10000));
  test::advanceClock(5000);
  reader.join();
  EXPECT_EQ(got, WM_TIMER);
}

}  // namespace
