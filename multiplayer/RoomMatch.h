// RoomMatch: what the room controller asks of the match the "Game" scene registered — whether it
// is up to seat players, whether the room may unlock now, and each client's seat and spawn
// point. The match stands above the rooms, so it registers itself here instead of being named.
// One registration per device; a destroyed match reads as none.
//
// Needs: platform/engine (Component, Device services), platform/net (ClientId).
#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/net/NetTypes.h"

namespace hummbox::multiplayer {

class RoomMatch {
 public:
  // The current device's registered match, or none.
  static RoomMatch* Current();
  // `match` must be a RoomMatch too; it replaces any registration before it.
  static void Register(engine::Component& match);
  // Clears the registration only when it still holds `match`.
  static void Unregister(const engine::Component& match);

  // Up on the network, so that players can be seated.
  virtual bool IsSeatingPlayers() const = 0;
  // Back in its lobby, so that the room may open again.
  virtual bool MayUnlockRoom() const = 0;
  // Host: the client's seat (assigned on first ask, kept while it stays connected), or -1.
  virtual std::int32_t GetPlayerIndexForClient(net::ClientId clientId) = 0;
  // Host: the spawn point of the client's seat, or none.
  virtual engine::GameObject* GetSpawnPoint(net::ClientId clientId) = 0;

 protected:
  ~RoomMatch() = default;
};

}  // namespace hummbox::multiplayer
