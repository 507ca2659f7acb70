// The model lock: a fair lock that is handed over.
//
// A long computation holds the model for one step (an outer iteration of the
// water flow, an iteration of the suspended sediment, a section of the bed
// interpolation) and lets it go between two steps so that the windows, the
// dialogs and the menu commands can read or change the model. With a plain
// mutex the computation usually takes the lock straight back and the others
// wait for the whole run. This lock serves its callers in the order in which
// they asked (a ticket lock): whoever asked while the lock was held gets it
// before the holder, who asks again behind it. Waiting threads sleep on a
// condition variable; nothing spins.
//
// It is a plain lock otherwise (Lockable: lock, unlock, try_lock), used with
// std::lock_guard and std::unique_lock; it is not recursive.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class ModelLock {
 public:
  ModelLock() = default;
  ModelLock(const ModelLock&) = delete;
  ModelLock& operator=(const ModelLock&) = delete;

  void lock();
  void unlock();
  // Takes the lock only when it is free and nobody waits for it.
  bool try_lock();

  // Called by the holder between two steps: when another thread waits, the
  // lock goes to it (and to all who queued before the holder asks again),
  // and the call returns once the holder has it back; when nobody waits, it
  // returns at once and the holder keeps the lock throughout. A caller that
  // does not hold the lock (a routine run on its own, as in a test) is left
  // alone.
  void handOver();

  // True when the calling thread holds the lock.
  bool heldByCurrentThread() const;

  // How many threads are waiting for the lock now (a snapshot).
  int waiting() const;

 private:
  // Waits, with `guard` on `state_`, until `ticket` is served, then records
  // the caller as the holder.
  void waitFor(std::unique_lock<std::mutex>& guard, std::uint64_t ticket);

  mutable std::mutex state_;
  std::condition_variable turn_;
  std::uint64_t next_ = 0;     // the ticket the next caller draws
  std::uint64_t serving_ = 0;  // the ticket that holds (or may take) the lock
  std::atomic<std::thread::id> holder_{};
};
