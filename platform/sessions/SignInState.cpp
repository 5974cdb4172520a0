/*
 * Runs the services' start-up through a SingleFlight and keeps the shared state in step with its
 * outcome.
 */
#include "platform/sessions/SignInState.h"

namespace hummbox::sessions {
namespace {

// Takes state by value so the coroutine frame owns a share while bringUp is awaited. A failure
// resets it to Uninitialized, so InitializeOnce does not take it for done.
engine::Task<void> Track(std::shared_ptr<SignInState> state, engine::Task<void> bringUp) {
  try {
    co_await bringUp;
  } catch (...) {
    state->state = ServicesState::Uninitialized;
    throw;
  }
  state->state = ServicesState::Initialized;
}

}  // namespace

engine::Task<void> InitializeOnce(const std::shared_ptr<SignInState>& state, engine::SingleFlight<void>& flight,
                                  const std::function<engine::Task<void>()>& bringUp) {
  if (state->state == ServicesState::Initialized) return engine::Task<void>::CompletedTask();
  return flight.Run([&] {
    state->state = ServicesState::Initializing;
    return Track(state, bringUp());
  });
}

}  // namespace hummbox::sessions
