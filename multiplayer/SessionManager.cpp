// The room controller's lifecycle, its start-up chain (sign-in, profile, display name, sound
// library) and the status reports.
#include "multiplayer/SessionManager.h"

#include <exception>

#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"
#include "platform/sessions/OnlineServices.h"
#include "platform/sessions/SessionServiceException.h"
#include "profile/PlayerDataManager.h"
#include "services/AuthenticationManager.h"

namespace hummbox::multiplayer {

SessionManager* SessionManager::Instance() {
  return engine::CurrentInstance<SessionManager>();
}

void SessionManager::Awake() {
  if (!engine::ClaimPersistentInstance(this)) return;
  // Not awaited: StartUpAsync catches the chain's failure itself and logs it.
  StartUpAsync();
}

engine::Task<void> SessionManager::StartUpAsync() {
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
  } catch (...) {
    failure = std::current_exception();
  }
  // The start screen waits on the same chain and shows why; here it is only logged.
  if (failure) device().log().Error(engine::DescribeException(failure));
}

std::string SessionManager::VersionCodeText() const {
  const services::ImitorSoundUpdater* updater = soundUpdater.Get();
  // With version code 6 and sound pack "12" this gives "6:12"; with no updater or no loaded pack
  // it gives "6:".
  return std::to_string(MultiplayerVersionCode) + ":" +
         (updater && updater->LoadedVersion() ? *updater->LoadedVersion() : std::string());
}

void SessionManager::OnDestroy() {
  destroyed_ = true;
  cancelSessionOperation_ = true;
  UnregisterNetworkCallbacks();
  device().ClearInstance(this);
}

engine::Task<void> SessionManager::InitializeAsync() {
  services::ImitorSoundUpdater* updater = soundUpdater.Get();
  // An earlier success is not enough: after a sign-out, or with the updater missing or not ready,
  // the chain runs again.
  if (initialized_ && services::AuthenticationManager::IsSignedIn() && updater && updater->IsReady())
    return engine::Task<void>::CompletedTask();
  // The task is invalid before the first call and completed after a run, failed or not; in
  // between, every caller gets the same running task.
  if (!m_InitializationTask.IsValid() || m_InitializationTask.IsCompleted())
    m_InitializationTask = InitializeSessionServicesAsync();
  return m_InitializationTask;
}

engine::Task<void> SessionManager::InitializeSessionServicesAsync() {
  // Lets InitializeAsync store this task before the first report goes out. Without the yield, a
  // listener that calls InitializeAsync from that report would find no running task and start a
  // second chain.
  co_await engine::Yield();
  initialized_ = false;
  // Replaced ahead of each step, so the handler below knows which step failed: an exception from
  // the profile load is shown as "Failed to load player data. Please try again."
  std::string failureText = "Authentication failed. Please try again.";
  std::exception_ptr failure;
  try {
    ReportInitializationStatus("Authenticating...", true);
    co_await services::AuthenticationManager::InitializeAsync();
    // Sign-in can complete without an exception and still leave nobody signed in, so the state is
    // tested too.
    if (!services::AuthenticationManager::IsSignedIn())
      throw engine::InvalidOperationException("Authentication completed without signing in.");

    failureText = "Failed to load player data. Please try again.";
    ReportInitializationStatus("Signed in. Loading player data...", true);
    profile::PlayerDataManager* profile = profile::PlayerDataManager::Instance();
    if (!profile) throw engine::InvalidOperationException("Add an active PlayerDataManager to the startup scene.");
    co_await profile->InitializeAsync();

    failureText = "Failed to initialize multiplayer. Please try again.";
    ReportInitializationStatus("Synchronizing player name...", true);
    // A refused name does not stop the start-up, because this method catches the service's failure
    // and logs a warning.
    co_await SynchronizePlayerNameAsync();

    failureText = "Failed to update sounds. Check your connection and retry.";
    ReportInitializationStatus("Checking sound library...", true);
    if (!soundUpdater) soundUpdater = device().FindObjectOfType<services::ImitorSoundUpdater>();
    if (!soundUpdater) throw engine::InvalidOperationException("Add ImitorSoundUpdater to the startup scene.");
    co_await soundUpdater->InitializeAsync();

    // Set before the closing report, so its listeners already read IsInitialized() as true.
    initialized_ = true;
    ReportInitializationStatus("", false);
    device().log().Info("[SessionManager] Multiplayer initialized. Player ID: " +
                        services::AuthenticationManager::PlayerId().value_or(""));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    // The player-facing text goes out first; the original exception then reaches everyone who
    // awaits the shared task.
    ReportInitializationStatus(failureText, false);
    std::rethrow_exception(failure);
  }
}

void SessionManager::ReportInitializationStatus(const std::string& message, bool inProgress) {
  // The fields are set before the event, so listeners and getters agree. Repeats are not filtered:
  // a retry that fails with the same text is reported again.
  initializationStatus_ = message;
  initializing_ = inProgress;
  InitializationStatusChanged.Invoke(message, inProgress);
}

void SessionManager::ReportSessionStatus(const std::string& message, bool inProgress) {
  // Both must match to be dropped; the same text with a changed progress flag still goes out.
  if (message == sessionStatus_ && inProgress == sessionStatusInProgress_) return;
  sessionStatus_ = message;
  sessionStatusInProgress_ = inProgress;
  SessionStatusChanged.Invoke(message, inProgress);
}

engine::Task<void> SessionManager::SynchronizePlayerNameAsync() {
  if (!services::AuthenticationManager::IsSignedIn()) co_return;
  // Read once before the await, so the log names what was sent even if the profile changes
  // meanwhile.
  std::string name = GetLocalPlayerName();
  std::exception_ptr failure;
  try {
    co_await services::AuthenticationManager::UpdatePlayerNameAsync(name);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    device().log().Warning("[SessionManager] Could not synchronize player name: " + engine::MessageOf(failure));
  else
    device().log().Info("[SessionManager] Player name synchronized: " + name);
}

std::string SessionManager::GetLocalPlayerName() {
  auto* profile = profile::PlayerDataManager::Instance();
  if (!profile) return "Player";
  std::string name = profile->PlayerName();
  // A name of spaces only gives "Player", and " Ann " gives "Ann".
  if (engine::text::IsBlank(name)) return "Player";
  return engine::text::Trim(name);
}

void SessionManager::Update() {
  // Only the registered copy may spawn, and none while the close routine runs, or players would
  // appear in a room being torn down.
  if (Instance() != this || leaving_) return;
  SpawnPendingPlayers();
}

}  // namespace hummbox::multiplayer
