// AuthenticationManager: the device's online-services start-up and anonymous sign-in, shared by
// everyone who needs the account (the start-up chain, the profile load). One sign-in run at a
// time: every caller during a run awaits that run, and a failed run is replaced by the next call.
// The run lives in a per-device slot, so devices of one process never share an account.
//
//   co_await AuthenticationManager::InitializeAsync();
//   if (AuthenticationManager::IsSignedIn()) use(*AuthenticationManager::PlayerId());
//
// Needs: platform/engine (Device, Task), platform/sessions (OnlineServices, SignInService).
#pragma once

#include <optional>
#include <string>

#include "platform/engine/Task.h"

namespace hummbox::services {

class AuthenticationManager {
 public:
  AuthenticationManager() = delete;

  // The online services are up and an account is signed in (false without online services).
  static bool IsSignedIn();
  // The signed-in account's id; none when not signed in.
  static std::optional<std::string> PlayerId();
  // The shared sign-in run; completed at once when signed in already.
  static engine::Task<void> InitializeAsync();
  // Signs in (shared run), then sets the account's display name; failures reach the caller.
  static engine::Task<void> UpdatePlayerNameAsync(std::string playerName);

 private:
  static engine::Task<void> InitializeAndSignInAsync();
};

}  // namespace hummbox::services
