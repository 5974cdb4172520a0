#include "platform/engine/AsyncLock.h"

namespace hummbox::engine {

AsyncLock::Holder::Token::~Token() {
  if (lock) PassOn(lock);
}

AsyncLock::~AsyncLock() {
  // Nobody can hand these waiters the slot any more.
  auto waiters = std::move(state_->waiters);
  state_->waiters.clear();
  for (auto& w : waiters)
    if (auto s = w.lock()) s->Cancel();
}

Task<AsyncLock::Holder> AsyncLock::LockAsync() {
  if (!state_->held) {
    state_->held = true;
    return Task<Holder>::FromResult(Holder(state_));
  }
  auto waiting = std::make_shared<TaskState<Holder>>();
  state_->waiters.push_back(waiting);
  return Task<Holder>(waiting);
}

void AsyncLock::PassOn(const std::shared_ptr<State>& s) {
  while (!s->waiters.empty()) {
    auto next = s->waiters.front().lock();
    s->waiters.pop_front();
    // The slot passes straight to the next waiter still there.
    if (next && next->SetResult(Holder(s))) return;
  }
  s->held = false;
}

}  // namespace hummbox::engine
