// The model lock: a plain lock for short holders, handed over to a waiting
// thread when a long computation lets it go between two steps.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "model/ModelLock.h"
#include "support/testcase.h"
#include <gtest/gtest.h>

namespace {

// Blocks until `n` threads wait for the lock (they sleep in the lock, so this
// only polls the test's own condition).
void untilWaiting(const ModelLock& lock, int n) {
  while (lock.waiting() < n) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

TEST(ModelLock, ExcludesAndKnowsItsHolder) {
  ModelLock lock;
  EXPECT_FALSE(lock.heldByCurrentThread());
  ASSERT_TRUE(lock.try_lock());
  EXPECT_TRUE(lock.heldByCurrentThread());
  bool otherGot = true, otherHeld = true;
  std::thread([&] {
    otherGot = lock.try_lock();
    otherHeld = lock.heldByCurrentThread();
  }).join();
  EXPECT_FALSE(otherGot);
  EXPECT_FALSE(otherHeld);
  lock.unlock();
  EXPECT_FALSE(lock.heldByCurrentThread());
  std::thread([&] {
    otherGot = lock.try_lock();
    otherHeld = lock.heldByCurrentThread();
    if (otherGot) lock.unlock();
  }).join();
  EXPECT_TRUE(otherGot);
  EXPECT_TRUE(otherHeld);
}

TEST(ModelLock, CountsEveryIncrementOfManyThreads) {
  ModelLock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t)
    threads.emplace_back([&] {
      for (int n = 0; n < 5000; ++n) {
        std::lock_guard hold(lock);
        ++counter;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 6 * 5000);
}

TEST(ModelLock, HandOverGivesTheLockToTheWaitingThreadFirst) {
  ModelLock lock;
  std::vector<int> order;
  std::unique_lock computation(lock);
  std::thread window([&] {
    std::lock_guard hold(lock);
    order.push_back(2);
  });
  untilWaiting(lock, 1);
  order.push_back(1);
  lock.handOver();  // returns once the window has drawn
  EXPECT_TRUE(lock.heldByCurrentThread());
  order.push_back(3);
  computation.unlock();
  window.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ModelLock, HandOverWithNobodyWaitingKeepsTheLock) {
  ModelLock lock;
  std::unique_lock computation(lock);
  lock.handOver();
  EXPECT_TRUE(lock.heldByCurrentThread());
  bool otherGot = true;
  std::thread([&] { otherGot = lock.try_lock(); }).join();
  EXPECT_FALSE(otherGot);
}

TEST(ModelLock, WaitersAreServedInTheOrderTheyAsked) {
  ModelLock lock;
  std::vector<int> order;
  std::unique_lock computation(lock);
  std::vector<std::thread> waiters;
  for (int w = 1; w <= 3; ++w) {
    waiters.emplace_back([&, w] {
      std::lock_guard hold(lock);
      order.push_back(w);
    });
    untilWaiting(lock, w);
  }
  // Unlock and lock again at once: the computation queues behind all three.
  computation.unlock();
  computation.lock();
  order.push_back(4);
  computation.unlock();
  for (std::thread& t : waiters) t.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
}

// A thread that lets go of a lock it does not hold would let the next caller
// in beside the holder, or leave a free lock that the next caller waits for
// forever: the program ends as on an internal error instead, saying so.
using ModelLockDeathTest = CaseFolderTest;

TEST_F(ModelLockDeathTest, UnlockByAThreadThatDoesNotHoldItEndsTheProgram) {
  struct Case {
    const char* name;
    bool heldByAnother;
  };
  for (const Case& c : {Case{"the lock is free", false}, Case{"another thread holds it", true}}) {
    SCOPED_TRACE(c.name);
    auto child = [&] {
      ModelLock lock;
      std::thread holder;
      if (c.heldByAnother) {
        holder = std::thread([&] { lock.lock(); });
        holder.join();
      }
      lock.unlock();
      // Not reached with the fault caught: the lock would now be taken twice,
      // or wait forever on a free lock.
      if (lock.try_lock()) std::_Exit(0);
      lock.lock();
      std::_Exit(0);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(256 - 5),
                "internal error: a thread lets go of the model lock without holding it");
    EXPECT_NE(readFile("boogie").find("Internal error: a thread lets go of the model lock without holding it"),
              std::string::npos);
  }
}

}  // namespace
