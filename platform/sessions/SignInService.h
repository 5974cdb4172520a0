// SignInService: the device's online-services start-up, anonymous sign-in and account display
// name. One per device (reach it through OnlineServices); every call answers on the device's
// loop, never inside the call, and fails with SessionServiceException (player-safe message and
// a code). Every call has a time-out of its own, so none hangs for good.
//
//   co_await signIn.InitializeServicesAsync();   // idempotent
//   co_await signIn.SignInAnonymouslyAsync();    // the same PlayerId() on every run of this device
//   co_await signIn.UpdatePlayerNameAsync("Ann");
//
// The player id stays the same across runs because the device keeps the credential the
// service gave it in its data folder (owner-only file, never logged).
//
// Implementations: platform/sessions/HttpSignInService (a hummbox-server), server/embedded's
// EmbeddedSignInService (the same service library in-process, with test hooks).
#pragma once

#include <optional>
#include <string>

#include "platform/engine/Task.h"

namespace hummbox::sessions {

enum class ServicesState { Uninitialized, Initializing, Initialized };

class SignInService {
 public:
  virtual ~SignInService() = default;

  virtual ServicesState State() const = 0;
  // Brings the online services up; completes at once when they are up already.
  virtual engine::Task<void> InitializeServicesAsync() = 0;
  // State() is Initialized and an account is signed in with a session still valid.
  virtual bool IsSignedIn() const = 0;
  // The signed-in account's id; none when not signed in.
  virtual std::optional<std::string> PlayerId() const = 0;
  // Signs in anonymously (this device's account, made the first time).
  virtual engine::Task<void> SignInAnonymouslyAsync() = 0;
  // Sets the account's display name and answers with the name as stored (trimmed).
  virtual engine::Task<std::string> UpdatePlayerNameAsync(std::string name) = 0;
  // The account's display name as last known; none when not signed in or never set.
  virtual std::optional<std::string> PlayerName() const = 0;
  // Forgets the signed-in account on this device (the credential stays, so signing in again
  // gives the same player).
  virtual void SignOut() = 0;
};

}  // namespace hummbox::sessions
