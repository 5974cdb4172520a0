#include "platform/engine/AsyncLock.h"

namespace hummbox::engine {

Task<void> AsyncLock::LockAsync() {
  if (!state_->held) {
    state_->held = true;
    return Task<void>::CompletedTask();
  }
  state_->waiters.emplace_back();
  return state_->waiters.back().GetTask();
}

void AsyncLock::Release() { ReleaseState(*state_); }

void AsyncLock::ReleaseState(State& s) {
  while (!s.waiters.empty()) {
    auto next = std::move(s.waiters.front());
    s.waiters.pop_front();
    // The slot passes straight to the next waiter; a waiter that went away is skipped.
    if (next.TrySetResult()) return;
  }
  s.held = false;
}

}  // namespace hummbox::engine
