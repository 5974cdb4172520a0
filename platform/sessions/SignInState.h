// SignInState: what a sign-in client knows of its device's account — the services' state, the
// signed-in player, its name and session token — with the read-outs every SignInService gives,
// and the one start-up run both clients share.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/SingleFlight.h"
#include "platform/sessions/SignInService.h"

namespace hummbox::sessions {

struct SignInState {
  ServicesState state = ServicesState::Uninitialized;
  std::optional<std::string> playerId;
  std::optional<std::string> name;
  std::string token;  // never logged

  bool IsSignedIn() const { return state == ServicesState::Initialized && playerId.has_value(); }
  std::optional<std::string> SignedInPlayer() const { return IsSignedIn() ? playerId : std::nullopt; }
  std::optional<std::string> SignedInName() const { return IsSignedIn() ? name : std::nullopt; }
  void SignOut() {
    playerId.reset();
    name.reset();
    token.clear();
  }
};

// InitializeServicesAsync for both clients: done at once when up, else one shared run of
// `bringUp` that moves `state` to Initializing, then Initialized or (on failure) back.
engine::Task<void> InitializeOnce(const std::shared_ptr<SignInState>& state, engine::SingleFlight<void>& flight,
                                  const std::function<engine::Task<void>()>& bringUp);

}  // namespace hummbox::sessions
