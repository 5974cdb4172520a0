/*
 * Builds a party of devices joined by an in-memory hub, with device 0 as host, and offers each
 * step into a match as a call of its own. The order is StartHost, LoadGame, StartClient and
 * WaitJoined per client, then SpawnPlayers; StartAll chains the steps up to the joins, and
 * StartWithPlayers adds the spawning. The bool steps report failure by returning false, and those
 * that depend on other devices step frames through Run until the result shows.
 */
#include "tests/support/MatchParty.h"

#include <algorithm>

#include "platform/engine/Text.h"
#include "platform/net/NetObject.h"
#include "platform/net/Protocol.h"
#include "scenes/GameScene.h"

namespace hummbox::testing {

// The profile, session and transport lists each grow by one entry per device, so index i means the
// same device in all of them.
MatchParty::MatchParty(int devices, SceneBuilder game) : hub(net::LoopbackHub::Create()) {
  for (int i = 0; i < devices; ++i) {
    engine::Device& d = party.AddDevice(i == 0 ? std::string("host") : "client" + std::to_string(i));
    engine::DeviceScope scope(d);
    d.scenes().Register("MainMenu", [](engine::Device&) {});
    // Without a builder from the test, the device gets the real game scene.
    d.scenes().Register(std::string(scenes::kGameSceneName), game ? game : scenes::BuildGameScene);
    d.scenes().LoadSceneNow("MainMenu");
    auto* services = d.CreateObject("Services");
    profiles_.push_back(services->AddComponent<profile::PlayerDataManager>());
    sessions_.push_back(services->AddComponent<multiplayer::SessionManager>());
    net::NetCore& net = net::NetCore::Install(d);
    // The same version and templates go to each device, so host and clients agree on them.
    net.Config().version = 6;
    net.Config().templates = scenes::NetworkTemplates();
    transports_.push_back(hub->CreateTransport(d));
  }
}

MatchParty::~MatchParty() = default;

match::ImitorGameManager* MatchParty::controller(std::size_t i) {
  return dev(i).FindObjectOfType<match::ImitorGameManager>(true);
}

// Looks the player up as device i sees it. The result is null while that device has no such peer,
// or the peer has no player object.
match::ImitorPlayer* MatchParty::player(std::size_t i, net::ClientId clientId) {
  net::PeerInfo* peer = core(i).Peer(clientId);
  net::NetObject* object = peer ? peer->playerObject.Get() : nullptr;
  return object ? object->GetComponent<match::ImitorPlayer>() : nullptr;
}

void MatchParty::LoadProfile(std::size_t i, profile::PlayerData data) {
  On(i, [&] { profile(i).Load(std::move(data)); });
}

bool MatchParty::StartHost() {
  return On(0, [&] {
    session(0).BeginHostedRoom("ABC123", true);
    return core(0).StartHost(transports_[0]);
  });
}

bool MatchParty::LoadGame() {
  // Started only says that the load has begun, so the wait below goes on until the host's
  // controller has spawned.
  bool started =
      On(0, [&] { return core(0).Scenes()->LoadForAll(std::string(scenes::kGameSceneName)) == net::SceneLoadStatus::Started; });
  return started && Run([&] { return controller(0) && controller(0)->IsSpawned(); });
}

bool MatchParty::StartClient(std::size_t i) {
  return On(i, [&] {
    // The room code has to stay the same as the one in StartHost.
    session(i).BeginHostedRoom("ABC123", false);
    return core(i).StartClient(transports_[i]);
  });
}

bool MatchParty::WaitJoined(std::size_t i) {
  return Run([&] { return core(i).IsConnected() && controller(i) && controller(i)->IsSpawned(); });
}

bool MatchParty::StartAll() {
  if (!StartHost() || !LoadGame()) return false;
  // All clients are started before the first wait, so they join during the same frames and not one
  // after another.
  for (std::size_t i = 1; i < size(); ++i)
    if (!StartClient(i)) return false;
  for (std::size_t i = 1; i < size(); ++i)
    if (!WaitJoined(i)) return false;
  return Run([&] { return core(0).ConnectedIds().size() == size(); });
}

int MatchParty::SpawnPlayers() {
  return On(0, [&] {
    // Counts only the players made by this call. Clients that already have a player object are
    // passed over, so a repeated call adds just the missing ones.
    int spawned = 0;
    auto* manager = match::ImitorGameManager::Instance();
    if (!manager) return 0;
    for (net::ClientId clientId : core(0).ConnectedIds()) {
      if (core(0).Peer(clientId)->playerObject) continue;
      std::int32_t slot = manager->GetPlayerIndexForClient(clientId);
      // A negative index means the manager has no slot for this client.
      if (slot < 0) continue;
      engine::GameObject* point = manager->GetSpawnPoint(clientId);
      net::NetObject* object =
          net::NetObject::Instantiate(scenes::PlayerTemplate(), point ? point->transform().position() : engine::Vec3{},
                                      point ? point->transform().rotation() : engine::Quat::Identity());
      if (!object || !object->SpawnAsPlayer(clientId)) continue;
      // The host's own player takes its profile name; the others a per-slot name until theirs arrives.
      std::string name = clientId == core(0).LocalId() ? engine::text::Trim(profile(0).PlayerName())
                                                       : engine::text::Format("Player {0}", slot + 1);
      // Only the host's trimmed profile name can be blank here; the others are built from the
      // slot, so slot 2 gives "Player 3".
      if (engine::text::IsBlank(name)) name = "Player";
      object->GetComponent<match::ImitorPlayer>()->InitializeServer(slot, name);
      ++spawned;
    }
    return spawned;
  });
}

void MatchParty::InjectServerRpc(std::size_t i, const net::NetBehaviour& behaviour, const net::NetSlot& slot,
                                 const net::ByteWriter& args) {
  net::NetObject* object = behaviour.netObject();
  const auto& behaviours = object->Behaviours();
  // The position on the object is sent in place of the behaviour itself, so the host's object
  // needs its behaviours in the same order.
  auto index = std::find(behaviours.begin(), behaviours.end(), &behaviour) - behaviours.begin();
  net::ByteWriter body;
  body.WriteVarU64(object->NetworkObjectId());
  body.WriteVarU64(static_cast<std::uint64_t>(index));
  body.WriteVarU64(slot.index());
  // The arguments are already encoded and go in as they are, after the three numbers that address
  // the slot.
  body.WriteRaw(args.data());
  net::ByteWriter frame;
  net::protocol::AppendMessage(frame, net::protocol::Msg::ServerRpc, body.data());
  hub->InjectToHost(hub->HostSideHandle(transport(i)), frame.Take());
}

bool MatchParty::StartWithPlayers() {
  if (!StartAll()) return false;
  SpawnPlayers();
  // Spawning happens on the host, and the clients get their copies over later frames. With 3
  // devices, 9 players must be initialized before this returns true.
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
