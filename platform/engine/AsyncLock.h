// AsyncLock: a one-slot asynchronous lock. Waiters get the slot in the order they asked.
//
//   auto held = co_await lock.LockAsync();   // the slot is ours while `held` (or a copy) lives
//
// The slot belongs to the lock's result, not to the caller's good behaviour: a waiter that goes
// away (its coroutine destroyed with its component, before or after its turn came) lets the slot
// pass on as soon as nothing holds its result any more.
#pragma once

#include <deque>
#include <memory>

#include "platform/engine/Task.h"

namespace hummbox::engine {

class AsyncLock {
  struct State;

 public:
  // Proof of holding the slot; the slot is freed when the last copy goes (or on Release()).
  class Holder {
   public:
    Holder() = default;
    bool Holds() const { return token_ != nullptr; }
    void Release() { token_.reset(); }

   private:
    friend class AsyncLock;
    struct Token {
      std::shared_ptr<State> lock;
      Token() = default;
      Token(const Token&) = delete;
      ~Token();
    };
    explicit Holder(std::shared_ptr<State> lock) : token_(std::make_shared<Token>()) { token_->lock = std::move(lock); }
    std::shared_ptr<Token> token_;
  };

  AsyncLock() : state_(std::make_shared<State>()) {}
  ~AsyncLock();
  AsyncLock(const AsyncLock&) = delete;
  AsyncLock& operator=(const AsyncLock&) = delete;

  // Finishes when the caller holds the slot.
  Task<Holder> LockAsync();
  bool IsHeld() const { return state_->held; }
  std::size_t WaiterCount() const { return state_->waiters.size(); }

 private:
  struct State {
    bool held = false;
    // Held weakly: only the waiting caller keeps its task alive.
    std::deque<std::weak_ptr<TaskState<Holder>>> waiters;
  };
  static void PassOn(const std::shared_ptr<State>& s);
  std::shared_ptr<State> state_;
};

}  // namespace hummbox::engine
