#include "model/ModelLock.h"

#include <cstdio>

#include "model/fatal.h"
#include "model/files.h"

// The lock is held by ticket `serving_` while next_ > serving_; it is free
// when next_ == serving_. The tickets between them belong to waiting threads,
// in the order in which they asked.

void ModelLock::waitFor(std::unique_lock<std::mutex>& guard, std::uint64_t ticket) {
  turn_.wait(guard, [&] { return serving_ == ticket; });
  holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void ModelLock::lock() {
  std::unique_lock guard(state_);
  waitFor(guard, next_++);
}

bool ModelLock::try_lock() {
  std::lock_guard guard(state_);
  if (next_ != serving_) return false;
  ++next_;
  holder_.store(std::this_thread::get_id(), std::memory_order_relaxed);
  return true;
}

namespace {

// Letting go of a lock that the thread does not hold would let the next
// caller in beside the holder, or leave a free lock that the next caller
// waits for forever: the program ends instead, as on an internal error.
[[noreturn]] void strayUnlock() {
  const char* const reason = "a thread lets go of the model lock without holding it";
  Log log;
  log.printf("Internal error: %s\n", reason);
  log.close();
  std::fprintf(stderr, "KVORA internal error: %s\n", reason);
  fatal_exit(-5);
}

}  // namespace

void ModelLock::unlock() {
  bool waiters;
  {
    std::unique_lock guard(state_);
    if (holder_.load(std::memory_order_relaxed) != std::this_thread::get_id()) {
      guard.unlock();
      strayUnlock();
    }
    holder_.store(std::thread::id(), std::memory_order_relaxed);
    ++serving_;
    waiters = next_ != serving_;
  }
  if (waiters) turn_.notify_all();
}

void ModelLock::handOver() {
  if (!heldByCurrentThread()) return;
  std::unique_lock guard(state_);
  if (next_ == serving_ + 1) return;  // nobody waits: keep the lock
  holder_.store(std::thread::id(), std::memory_order_relaxed);
  ++serving_;
  const std::uint64_t ticket = next_++;
  turn_.notify_all();
  waitFor(guard, ticket);
}

bool ModelLock::heldByCurrentThread() const {
  // Only the holder stores its own id, and it clears it before it lets go,
  // so a thread can find its own id here only while it holds the lock.
  return holder_.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

int ModelLock::waiting() const {
  std::lock_guard guard(state_);
  const std::uint64_t queued = next_ - serving_;
  return queued > 0 ? static_cast<int>(queued - 1) : 0;
}
