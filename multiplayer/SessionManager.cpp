#include "multiplayer/SessionManager.h"

#include <exception>
#include <stdexcept>

#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::multiplayer {

SessionManager* SessionManager::Instance() { return engine::CurrentInstance<SessionManager>(); }

void SessionManager::Awake() { engine::ClaimPersistentInstance(this); }

void SessionManager::OnDestroy() {
  device().ClearInstance(this);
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
