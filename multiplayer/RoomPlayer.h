// RoomPlayer: the part of the match's player that the room controller seats. The root of a
// player template carries one beside its NetObject.
//
// Needs: nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace hummbox::multiplayer {

class RoomPlayer {
 public:
  // Spawned, with a seat.
  virtual bool IsSeated() const = 0;
  // Host: sets the seat, and the spawner's name unless the owner's own name has arrived.
  virtual void InitializeServer(std::int32_t playerIndex, std::string_view playerName) = 0;

 protected:
  ~RoomPlayer() = default;
};

}  // namespace hummbox::multiplayer
