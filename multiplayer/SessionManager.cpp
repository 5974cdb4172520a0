#include "multiplayer/SessionManager.h"

#include <exception>
#include <stdexcept>

#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "multiplayer/AuthenticationManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::multiplayer {

SessionManager* SessionManager::Instance() {
  return engine::CurrentInstance<SessionManager>();
}

void SessionManager::Awake() {
  if (!engine::ClaimPersistentInstance(this)) return;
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
  const shell::ImitorSoundUpdater* updater = soundUpdater.Get();
  return std::to_string(MultiplayerVersionCode) + ":" +
         (updater && updater->LoadedVersion() ? *updater->LoadedVersion() : std::string());
}

void SessionManager::OnDestroy() {
  device().ClearInstance(this);
}

engine::Task<void> SessionManager::InitializeAsync() {
  shell::ImitorSoundUpdater* updater = soundUpdater.Get();
  if (initialized_ && AuthenticationManager::IsSignedIn() && updater && updater->IsReady())
    return engine::Task<void>::CompletedTask();
  if (!m_InitializationTask.IsValid() || m_InitializationTask.IsCompleted())
    m_InitializationTask = InitializeSessionServicesAsync();
  return m_InitializationTask;
}

engine::Task<void> SessionManager::InitializeSessionServicesAsync() {
  co_await engine::Yield();
  initialized_ = false;
  std::string failureText = "Authentication failed. Please try again.";
  std::exception_ptr failure;
  try {
    ReportInitializationStatus("Authenticating...", true);
    co_await AuthenticationManager::InitializeAsync();
    if (!AuthenticationManager::IsSignedIn())
      throw engine::InvalidOperationException("Authentication completed without signing in.");

    failureText = "Failed to load player data. Please try again.";
    ReportInitializationStatus("Signed in. Loading player data...", true);
    profile::PlayerDataManager* profile = profile::PlayerDataManager::Instance();
    if (!profile) throw engine::InvalidOperationException("Add an active PlayerDataManager to the startup scene.");
    co_await profile->InitializeAsync();

    failureText = "Failed to initialize multiplayer. Please try again.";
    ReportInitializationStatus("Synchronizing player name...", true);
    co_await SynchronizePlayerNameAsync();

    failureText = "Failed to update sounds. Check your connection and retry.";
    ReportInitializationStatus("Checking sound library...", true);
    if (!soundUpdater) soundUpdater = device().FindObjectOfType<shell::ImitorSoundUpdater>();
    if (!soundUpdater) throw engine::InvalidOperationException("Add ImitorSoundUpdater to the startup scene.");
    co_await soundUpdater->InitializeAsync();

    initialized_ = true;
    ReportInitializationStatus("", false);
    device().log().Info("[SessionManager] Multiplayer initialized. Player ID: " +
                        AuthenticationManager::PlayerId().value_or(""));
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    ReportInitializationStatus(failureText, false);
    std::rethrow_exception(failure);
  }
}

void SessionManager::ReportInitializationStatus(const std::string& message, bool inProgress) {
  initializationStatus_ = message;
  initializing_ = inProgress;
  InitializationStatusChanged.Invoke(message, inProgress);
}

void SessionManager::ReportSessionStatus(const std::string& message, bool inProgress) {
  if (message == sessionStatus_ && inProgress == sessionStatusInProgress_) return;
  sessionStatus_ = message;
  sessionStatusInProgress_ = inProgress;
  SessionStatusChanged.Invoke(message, inProgress);
}

engine::Task<void> SessionManager::SynchronizePlayerNameAsync() {
  if (!AuthenticationManager::IsSignedIn()) co_return;
  std::string name = GetLocalPlayerName();
  std::exception_ptr failure;
  try {
    co_await AuthenticationManager::UpdatePlayerNameAsync(name);
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure)
    device().log().Warning("[SessionManager] Could not synchronize player name: " + engine::MessageOf(failure));
  else
    device().log().Info("[SessionManager] Player name synchronized: " + name);
}

void SessionManager::BeginHostedRoom(std::string code, bool isHost, std::int32_t maxPlayers) {
  inRoom_ = true;
  isHost_ = isHost;
  matchLocked_ = false;
  sessionCode_ = std::move(code);
  maxPlayers_ = maxPlayers;
}

engine::Task<bool> SessionManager::LockSessionForMatchAsync() {
  if (busy_ || !inRoom_ || !isHost_) return engine::Task<bool>::FromResult(false);
  matchLocked_ = true;
  return engine::Task<bool>::FromResult(true);
}

engine::Task<bool> SessionManager::UnlockSessionForLobbyAsync() {
  if (busy_ || !inRoom_ || !isHost_) return engine::Task<bool>::FromResult(false);
  matchLocked_ = false;
  return engine::Task<bool>::FromResult(true);
}

engine::Task<void> SessionManager::LeaveSession() {
  inRoom_ = false;
  isHost_ = false;
  matchLocked_ = false;
  sessionCode_.clear();
  if (auto* net = device().FindService<net::NetCore>(); net && net->IsRunning()) net->Shutdown();
  if (device().scenes().IsInBuild(m_MainMenuSceneName)) device().scenes().LoadScene(m_MainMenuSceneName);
  return engine::Task<void>::CompletedTask();
}

std::string SessionManager::GetLocalPlayerName() {
  auto* profile = profile::PlayerDataManager::Instance();
  if (!profile) return "Player";
  std::string name = profile->PlayerName();
  if (engine::text::IsBlank(name)) return "Player";
  return engine::text::Trim(name);
}

bool SessionManager::TrySpawnPlayer(net::ClientId clientId) {
  auto* net = device().FindService<net::NetCore>();
  if (!net || !net->IsServer()) return true;
  net::PeerInfo* peer = net->Peer(clientId);
  if (!peer || peer->playerObject) return true;
  auto* manager = match::ImitorGameManager::Instance();
  if (!manager || !manager->IsSpawned()) return false;
  std::int32_t slot = manager->GetPlayerIndexForClient(clientId);
  if (slot < 0) return false;

  engine::GameObject* point = manager->GetSpawnPoint(clientId);
  net::NetObject* object = nullptr;
  bool isHost = clientId == net->LocalId();
  std::string failure;
  try {
    if (!m_PlayerPrefab) throw std::runtime_error("no player template is set");
    object = net::NetObject::Instantiate(*m_PlayerPrefab, point ? point->transform().position() : engine::Vec3{},
                                         point ? point->transform().rotation() : engine::Quat::Identity());
    auto* player = object ? object->GetComponent<match::ImitorPlayer>() : nullptr;
    if (!player) throw std::runtime_error("the player template lacks a NetObject or an ImitorPlayer");
    if (!object->SpawnAsPlayer(clientId)) throw std::runtime_error("it could not be spawned");
    std::string name = isHost ? GetLocalPlayerName() : engine::text::Format("Player {0}", slot + 1);
    player->InitializeServer(slot, name);
    return true;
  } catch (const std::exception& e) {
    failure = e.what();
  }

  device().log().Error(
      engine::text::Format("[SessionManager] Player object for client {0} failed: {1}", clientId, failure));
  if (object) {
    if (object->IsSpawned())
      object->Despawn(true);
    else
      device().Destroy(&object->gameObject());
  }
  if (isHost)
    HandleFatalHostSpawnError();
  else
    net->Disconnect(clientId);
  return true;
}

void SessionManager::HandleFatalHostSpawnError() {
  LeaveSession();
}

}  // namespace hummbox::multiplayer
