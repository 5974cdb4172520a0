// MatchParty: an in-process party for match tests — a host and clients as devices on one manual
// clock, joined by a loopback hub, each with the "Game" scene in its build, its own profile owner
// and room controller kept across loads, and the player template in its networking set-up.
//
//   MatchParty p(4);                 // device 0 hosts
//   ASSERT_TRUE(p.StartAll());        // host up, "Game" loaded for everyone, clients synchronized
//   p.SpawnPlayers();                 // the host spawns and names player objects, as the room controller does
//   ASSERT_TRUE(p.Run([&] { return p.player(2, 3) != nullptr; }));
//
// Game code always runs inside its device's frame: set-up and checks that call it go through
// On(i, fn), which makes device i current.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Party.h"
#include "platform/net/LoopbackTransport.h"
#include "platform/net/NetCore.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::testing {

class MatchParty {
 public:
  // The scene builder of "Game" (the real one unless a test needs a variant).
  using SceneBuilder = std::function<void(engine::Device&)>;

  explicit MatchParty(int devices, SceneBuilder game = {});
  ~MatchParty();

  engine::Device& dev(std::size_t i) { return party.device(i); }
  std::size_t size() { return party.size(); }
  net::NetCore& core(std::size_t i) { return *dev(i).FindService<net::NetCore>(); }
  profile::PlayerDataManager& profile(std::size_t i) { return *profiles_.at(i); }
  multiplayer::SessionManager& session(std::size_t i) { return *sessions_.at(i); }
  // Device i's match controller, or none.
  match::ImitorGameManager* controller(std::size_t i);
  // Device i's view of client `id`'s player object, or none.
  match::ImitorPlayer* player(std::size_t i, net::ClientId id);
  // The client id device i has (0 for the host), once connected.
  net::ClientId id(std::size_t i) { return core(i).LocalId(); }

  // Loads `data` as device i's profile.
  void LoadProfile(std::size_t i, profile::PlayerData data);

  bool StartHost();
  // Host: networked load of "Game" for everyone.
  bool LoadGame();
  bool StartClient(std::size_t i);
  // Until client i is connected and its controller spawned.
  bool WaitJoined(std::size_t i);
  // Host up, "Game" loaded, every client joined.
  bool StartAll();
  // Host: gives every connected client without a player object one, at its slot, as the room
  // controller does; a client without a free slot is left for the next call. Returns how many.
  int SpawnPlayers();
  // StartAll, SpawnPlayers, then until every device sees every player initialized.
  bool StartWithPlayers();
  net::LoopbackTransport& transport(std::size_t i) { return *transports_.at(i); }
  // Delivers a raw ServerRpc to the host as if client device i had sent it: `args` are the
  // message's encoded arguments, addressed to `slot` of `behaviour` on the host's object.
  void InjectServerRpc(std::size_t i, const net::NetBehaviour& behaviour, const net::NetSlot& slot,
                       const net::ByteWriter& args);
  // Cuts client i's link as a lost connection.
  void Drop(std::size_t i) { hub->Drop(*transports_.at(i)); }

  bool Run(const std::function<bool()>& done, double maxSeconds = 5) { return party.RunUntil(done, maxSeconds); }
  void Frames(int n) { party.StepFrames(n); }
  template <class F>
  decltype(auto) On(std::size_t i, F&& f) {
    engine::DeviceScope scope(dev(i));
    return f();
  }

  engine::Party party;
  std::shared_ptr<net::LoopbackHub> hub;

 private:
  std::vector<std::shared_ptr<net::LoopbackTransport>> transports_;
  std::vector<profile::PlayerDataManager*> profiles_;
  std::vector<multiplayer::SessionManager*> sessions_;
};

}  // namespace hummbox::testing
