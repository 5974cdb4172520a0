/*
 * Brings the online services up and signs in, with one stored task per device as the shared state.
 * InitializeAsync hands out that task or starts and stores a new one, and the name update awaits
 * it first. The queries read the live sign-in state, not the task.
 */
#include "services/AuthenticationManager.h"

#include "platform/engine/Device.h"
#include "platform/sessions/OnlineServices.h"

namespace hummbox::services {

namespace {

// The device's stored sign-in run.
struct SignInRun : engine::Service {
  engine::Task<void> initializationTask;
};

engine::Task<void>& StoredRun() {
  return engine::Device::Current().GetOrAddService<SignInRun>().initializationTask;
}

sessions::SignInService* SignInOrNull() {
  engine::Device* device = engine::Device::CurrentOrNull();
  sessions::OnlineServices* online = device ? sessions::OnlineServices::Find(*device) : nullptr;
  return online ? &online->SignIn() : nullptr;
}

}  // namespace

bool AuthenticationManager::IsSignedIn() {
  sessions::SignInService* signIn = SignInOrNull();
  return signIn && signIn->State() == sessions::ServicesState::Initialized && signIn->IsSignedIn();
}

std::optional<std::string> AuthenticationManager::PlayerId() {
  // IsSignedIn has just shown that the service exists, so the pointer can be used without a test.
  return IsSignedIn() ? SignInOrNull()->PlayerId() : std::nullopt;
}

engine::Task<void> AuthenticationManager::InitializeAsync() {
  engine::Task<void>& run = StoredRun();
  // A run still going is returned as it is. After one that has ended, well or badly, the live
  // state decides: signed in needs no work, otherwise a new run takes the slot.
  if (!run.IsValid() || run.IsCompleted()) {
    if (IsSignedIn()) return engine::Task<void>::CompletedTask();
    run = InitializeAndSignInAsync();
  }
  return run;
}

engine::Task<void> AuthenticationManager::InitializeAndSignInAsync() {
  sessions::SignInService& signIn = sessions::OnlineServices::Current().SignIn();
  // Steps already done are skipped, so a run after a failed sign-in need not start the services
  // again.
  if (signIn.State() != sessions::ServicesState::Initialized) co_await signIn.InitializeServicesAsync();
  if (!signIn.IsSignedIn()) co_await signIn.SignInAnonymouslyAsync();
}

engine::Task<void> AuthenticationManager::UpdatePlayerNameAsync(std::string playerName) {
  co_await InitializeAsync();
  co_await sessions::OnlineServices::Current().SignIn().UpdatePlayerNameAsync(std::move(playerName));
}

}  // namespace hummbox::services
