#include "tests/support/GameParty.h"

#include <algorithm>

#include "platform/engine/Text.h"
#include "platform/net/NetObject.h"
#include "platform/net/Protocol.h"
#include "scenes/GameScene.h"

namespace hummbox::testing {

GameParty::GameParty(int devices, SceneBuilder game) : hub(net::LoopbackHub::Create()) {
  for (int i = 0; i < devices; ++i) {
    engine::Device& d = party.AddDevice(i == 0 ? std::string("host") : "client" + std::to_string(i));
    engine::DeviceScope scope(d);
    d.scenes().Register("MainMenu", [](engine::Device&) {});
    d.scenes().Register(std::string(scenes::kGameSceneName), game ? game : scenes::BuildGameScene);
    d.scenes().LoadSceneNow("MainMenu");
    auto* services = d.CreateObject("Services");
    profiles_.push_back(services->AddComponent<profile::PlayerDataManager>());
    sessions_.push_back(services->AddComponent<multiplayer::SessionManager>());
    sessions_.back()->m_PlayerPrefab = std::make_shared<const engine::Prefab>(scenes::PlayerTemplate());
    net::NetCore& net = net::NetCore::Install(d);
    net.Config().version = 6;
    net.Config().templates = scenes::NetworkTemplates();
    transports_.push_back(hub->CreateTransport(d));
  }
}

GameParty::~GameParty() = default;

match::ImitorGameManager* GameParty::controller(std::size_t i) {
  return dev(i).FindObjectOfType<match::ImitorGameManager>(true);
}

match::ImitorPlayer* GameParty::player(std::size_t i, net::ClientId clientId) {
  net::PeerInfo* peer = core(i).Peer(clientId);
  net::NetObject* object = peer ? peer->playerObject.Get() : nullptr;
  return object ? object->GetComponent<match::ImitorPlayer>() : nullptr;
}

void GameParty::LoadProfile(std::size_t i, profile::PlayerData data) {
  On(i, [&] { profile(i).Load(std::move(data)); });
}

bool GameParty::StartHost() {
  return On(0, [&] {
    session(0).BeginHostedRoom("ABC123", true);
    return core(0).StartHost(transports_[0]);
  });
}

bool GameParty::LoadGame() {
  bool started = On(0, [&] {
    return core(0).Scenes()->LoadForAll(std::string(scenes::kGameSceneName)) == net::SceneLoadStatus::Started;
  });
  return started && Run([&] { return controller(0) && controller(0)->IsSpawned(); });
}

bool GameParty::StartClient(std::size_t i) {
  return On(i, [&] {
    session(i).BeginHostedRoom("ABC123", false);
    return core(i).StartClient(transports_[i]);
  });
}

bool GameParty::WaitJoined(std::size_t i) {
  return Run([&] { return core(i).IsConnected() && controller(i) && controller(i)->IsSpawned(); });
}

bool GameParty::StartAll() {
  if (!StartHost() || !LoadGame()) return false;
  for (std::size_t i = 1; i < size(); ++i)
    if (!StartClient(i)) return false;
  for (std::size_t i = 1; i < size(); ++i)
    if (!WaitJoined(i)) return false;
  return Run([&] { return core(0).ConnectedIds().size() == size(); });
}

int GameParty::SpawnPlayers() {
  return On(0, [&] {
    int spawned = 0;
    for (net::ClientId clientId : core(0).ConnectedIds()) {
      if (core(0).Peer(clientId)->playerObject) continue;
      if (session(0).TrySpawnPlayer(clientId) && core(0).Peer(clientId) && core(0).Peer(clientId)->playerObject)
        ++spawned;
    }
    return spawned;
  });
}

void GameParty::InjectServerRpc(std::size_t i, const net::NetBehaviour& behaviour, const net::NetSlot& slot,
                                const net::ByteWriter& args) {
  net::NetObject* object = behaviour.netObject();
  const auto& behaviours = object->Behaviours();
  auto index = std::find(behaviours.begin(), behaviours.end(), &behaviour) - behaviours.begin();
  net::ByteWriter body;
  body.WriteVarU64(object->NetworkObjectId());
  body.WriteVarU64(static_cast<std::uint64_t>(index));
  body.WriteVarU64(slot.index());
  body.WriteRaw(args.data());
  net::ByteWriter frame;
  net::protocol::AppendMessage(frame, net::protocol::Msg::ServerRpc, body.data());
  hub->InjectToHost(hub->HostSideHandle(transport(i)), frame.Take());
}

bool GameParty::StartWithPlayers() {
  if (!StartAll()) return false;
  SpawnPlayers();
  return Run([&] {
    for (std::size_t i = 0; i < size(); ++i)
      for (net::ClientId clientId : core(0).ConnectedIds()) {
        auto* p = player(i, clientId);
        if (!p || !p->IsInitialized()) return false;
      }
    return true;
  });
}

}  // namespace hummbox::testing
