// AsyncLock: a one-slot asynchronous lock. Waiters get the slot in the order they asked.
//
//   co_await lock.LockAsync();
//   AsyncLock::Guard guard(lock);   // released when the guard goes
#pragma once

#include <deque>
#include <memory>

#include "platform/engine/Task.h"

namespace hummbox::engine {

class AsyncLock {
 public:
  AsyncLock() : state_(std::make_shared<State>()) {}

  // Finishes when the caller holds the slot.
  Task<void> LockAsync();
  // Gives the slot to the next waiter, or frees it.
  void Release();
  bool IsHeld() const { return state_->held; }
  std::size_t WaiterCount() const { return state_->waiters.size(); }


 private:
  struct State {
    bool held = false;
    std::deque<TaskCompletionSource<void>> waiters;
  };
  static void ReleaseState(State& s);
  std::shared_ptr<State> state_;

 public:
  class Guard {
   public:
    explicit Guard(AsyncLock& lock) : state_(lock.state_) {}
    Guard(const Guard&) = delete;
    ~Guard() { ReleaseState(*state_); }

   private:
    std::shared_ptr<State> state_;
  };
};

}  // namespace hummbox::engine
