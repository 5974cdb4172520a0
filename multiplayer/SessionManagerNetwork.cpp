// The room controller's network bring-up and spawning: the checks before a start, the network
// callbacks, the host's spawn queue, and turning away late clients.
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "multiplayer/RoomMatch.h"
#include "multiplayer/RoomPlayer.h"
#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::multiplayer {

namespace {

// The waits count real time, so that a paused time scale (an advertisement) does not stretch them.
constexpr double kShutdownWaitSeconds = 15;

// A template is a builder, so it is looked at in a built copy: under an inactive holder nothing
// of it wakes, and the copy goes at once. One that fails to build is no usable template either.
bool IsNetworkedPlayerTemplate(engine::Device& device, const engine::Prefab* prefab) {
  if (!prefab) return false;
  engine::GameObject* holder = device.CreateObject("PlayerTemplateCheck");
  holder->SetActive(false);
  bool usable = false;
  try {
    engine::GameObject* root = device.Instantiate(*prefab, holder);
    usable = root && root->GetComponent<net::NetObject>() && root->GetComponent<RoomPlayer>();
  } catch (...) {
    device.log().Error("[SessionManager] The player template failed to build: " +
                       engine::DescribeException(std::current_exception()));
  }
  device.DestroyImmediate(holder);
  return usable;
}

}  // namespace

engine::Task<void> SessionManager::WaitForNetworkShutdownAsync() {
  auto* net = device().FindService<net::NetCore>();
  const double deadline = device().time().RealtimeNow() + kShutdownWaitSeconds;
  for (;;) {
    if (!net || (!net->IsRunning() && !net->IsShuttingDown())) co_return;
    if (device().time().RealtimeNow() >= deadline)
      throw engine::TimeoutException("Previous network did not stop; new connection was blocked.");
    co_await engine::Yield();
  }
}

void SessionManager::ValidateNetworkConfiguration() {
  auto* net = device().FindService<net::NetCore>();
  if (!net) throw engine::InvalidOperationException("Add the networking manager (NetCore) to the device.");
  if (net->IsRunning() || net->IsShuttingDown())
    throw engine::InvalidOperationException("Previous network is still running.");
  if (!net->Config().sceneSync)
    throw engine::InvalidOperationException("Switch the networking layer's scene sync on in every build.");
  if (!device().scenes().IsInBuild(m_GameSceneName) || !device().scenes().IsInBuild(m_MainMenuSceneName))
    throw engine::InvalidOperationException("Add Game and MainMenu scenes to the build scene list.");
  if (!IsNetworkedPlayerTemplate(device(), m_PlayerPrefab.get()))
    throw engine::InvalidOperationException("Set a player template with a NetObject and an ImitorPlayer.");
  net->Config().version = MultiplayerVersionCode;
}

void SessionManager::RegisterNetworkCallbacks() {
  auto* net = device().FindService<net::NetCore>();
  if (!net) return;
  if (net != callbacksCore_) {
    UnregisterNetworkCallbacks();
    callbacksCore_ = net;
    net->ClientConnected.Subscribe(this, &SessionManager::HandleClientConnected);
    net->ClientDisconnected.Subscribe(this, &SessionManager::HandleClientDisconnected);
    net->TransportFailure.Subscribe(this, &SessionManager::OnTransportFailure);
  }
  net::SceneSync* scenes = net->Scenes();
  if (scenes && scenes != callbacksScene_) {
    UnregisterSceneCallbacks();
    callbacksScene_ = scenes;
    scenes->SceneLoaded.Subscribe(this, &SessionManager::HandleNetworkSceneLoadComplete);
    scenes->PeerSynced.Subscribe(this, &SessionManager::HandleSynchronizeComplete);
  }
}

void SessionManager::UnregisterNetworkCallbacks() {
  UnregisterSceneCallbacks();
  if (!callbacksCore_) return;
  // The manager is a device service and outlives the scenes; a replaced one is not touched.
  if (device().FindService<net::NetCore>() == callbacksCore_) {
    callbacksCore_->ClientConnected.UnsubscribeAll(this);
    callbacksCore_->ClientDisconnected.UnsubscribeAll(this);
    callbacksCore_->TransportFailure.UnsubscribeAll(this);
  }
  callbacksCore_ = nullptr;
}

void SessionManager::UnregisterSceneCallbacks() {
  if (!callbacksScene_) return;
  // The scene handler lives inside its networking manager.
  if (auto* net = device().FindService<net::NetCore>(); net && net->Scenes() == callbacksScene_) {
    callbacksScene_->SceneLoaded.UnsubscribeAll(this);
    callbacksScene_->PeerSynced.UnsubscribeAll(this);
  }
  callbacksScene_ = nullptr;
}

void SessionManager::OnTransportFailure(const std::string& reason) {
  // The host lost its own relay link: nobody can reach the room any more, so it is left (and
  // deleted). During an operation the readiness wait sees the network gone.
  if (!inRoom_ || Running(sessionOperation_) || Running(leaveOperation_)) return;
  device().log().Warning("[SessionManager] The host's connection failed: " + reason);
  LeaveSession();
}

void SessionManager::QueueSpawn(net::ClientId clientId) {
  if (leaving_) return;
  auto* net = device().FindService<net::NetCore>();
  if (!net || !net->IsServer() || RejectLateClient(clientId)) return;
  if (std::find(pendingSpawns_.begin(), pendingSpawns_.end(), clientId) == pendingSpawns_.end())
    pendingSpawns_.push_back(clientId);
}

void SessionManager::HandleClientConnected(net::ClientId clientId) {
  QueueSpawn(clientId);
}

void SessionManager::HandleSynchronizeComplete(net::ClientId clientId) {
  QueueSpawn(clientId);
}

void SessionManager::HandleNetworkSceneLoadComplete(net::ClientId clientId, std::string scene, net::LoadMode) {
  if (scene != m_GameSceneName) return;
  auto* net = device().FindService<net::NetCore>();
  if (net && net->IsServer() && clientId == net->LocalId()) hostGameSceneLoaded_ = true;
  QueueSpawn(clientId);
}

void SessionManager::HandleClientDisconnected(net::ClientId clientId) {
  pendingSpawns_.erase(std::remove(pendingSpawns_.begin(), pendingSpawns_.end(), clientId), pendingSpawns_.end());
  matchClients_.erase(std::remove(matchClients_.begin(), matchClients_.end(), clientId), matchClients_.end());
  auto* net = device().FindService<net::NetCore>();
  // A member hears of every peer that goes; only the end of its own link means the host is gone.
  // (The layer keeps the local id after it has stopped itself.)
  if (leaving_ || !net || net->IsServer() || clientId != net->LocalId()) return;
  if (!Running(sessionOperation_)) device().log().Warning("[SessionManager] Lost the connection to the host.");
  HandleHostClosedRoom();
}

void SessionManager::HandleHostClosedRoom() {
  auto* net = device().FindService<net::NetCore>();
  if (leaving_ || (net && net->IsServer())) return;
  if (Running(sessionOperation_)) {
    // The running attempt fails at its next check; quick play tries another room.
    joinConnectionLost_ = true;
    return;
  }
  LeaveAndLogAsync();
}

engine::Task<void> SessionManager::LeaveAndLogAsync() {
  std::exception_ptr failure;
  try {
    co_await LeaveSession();
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) device().log().Error(engine::DescribeException(failure));
}

bool SessionManager::RejectLateClient(net::ClientId clientId) {
  auto* net = device().FindService<net::NetCore>();
  if (!matchLocked_ || !net || !net->IsServer()) return false;
  if (std::find(matchClients_.begin(), matchClients_.end(), clientId) != matchClients_.end()) return false;
  net->Disconnect(clientId);
  return true;
}

bool SessionManager::TrySpawnPlayer(net::ClientId clientId) {
  auto* net = device().FindService<net::NetCore>();
  if (!net || !net->IsServer()) return true;
  net::PeerInfo* peer = net->Peer(clientId);
  if (!peer || peer->playerObject) return true;
  auto* match = RoomMatch::Current();
  if (!match || !match->IsSeatingPlayers()) return false;
  std::int32_t slot = match->GetPlayerIndexForClient(clientId);
  if (slot < 0) return false;

  engine::GameObject* point = match->GetSpawnPoint(clientId);
  net::NetObject* object = nullptr;
  bool isHost = clientId == net->LocalId();
  std::string failure;
  try {
    if (!m_PlayerPrefab) throw std::runtime_error("no player template is set");
    object = net::NetObject::Instantiate(*m_PlayerPrefab, point ? point->transform().position() : engine::Vec3{},
                                         point ? point->transform().rotation() : engine::Quat::Identity());
    auto* player = object ? object->GetComponent<RoomPlayer>() : nullptr;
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
  LeaveAndLogAsync();
}

void SessionManager::SpawnPendingPlayers() {
  auto* net = device().FindService<net::NetCore>();
  if (pendingSpawns_.empty() || !net || !net->IsServer() || !inRoom_) return;
  if (device().scenes().ActiveSceneName() != m_GameSceneName) return;
  auto* match = RoomMatch::Current();
  if (!match || !match->IsSeatingPlayers()) return;
  std::deque<net::ClientId> batch;
  batch.swap(pendingSpawns_);
  std::deque<net::ClientId> waiting;
  for (net::ClientId id : batch) {
    const auto& connected = net->ConnectedIds();
    if (std::find(connected.begin(), connected.end(), id) == connected.end() || RejectLateClient(id)) continue;
    if (!TrySpawnPlayer(id)) waiting.push_back(id);
    if (!inRoom_) return;  // the host's own player failed: the room is being left
  }
  // Those still waiting keep their place ahead of clients that connected meanwhile.
  pendingSpawns_.insert(pendingSpawns_.begin(), waiting.begin(), waiting.end());
}

}  // namespace hummbox::multiplayer
