// RoomService: the device's room client — create a room, join one by its code, quick match
// (join an open public room that passes the filters within the search time-out, or create one),
// and search public rooms. One per device (reach it through OnlineServices::Rooms()). Every call
// answers on the device's loop and fails with SessionServiceException: the room codes and
// player-safe messages of RoomTypes ("Room not found.", "Room is full.", ...).
//
// Creating, joining or matching also starts this device's networking layer over the room's
// relay, as host when this device created the room, else as client; the caller never starts it.
// A failure on the way leaves nothing behind: no seat, no room, no networking.
//
// Implementations: platform/sessions/HttpRoomService (a hummbox-server and its relay),
// server/embedded's EmbeddedRoomService (the service library in-process over loopback links,
// with test hooks).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Task.h"
#include "platform/sessions/Room.h"
#include "platform/sessions/RoomTypes.h"

namespace hummbox::sessions {

class RoomService {
 public:
  virtual ~RoomService() = default;

  // A new room, private and locked, with this device as host.
  virtual engine::Task<std::shared_ptr<Room>> CreateAsync(RoomCreateOptions options) = 0;
  // `code` is matched exactly (the game trims and upper-cases it).
  virtual engine::Task<std::shared_ptr<Room>> JoinByCodeAsync(std::string code, RoomJoinOptions options) = 0;
  virtual engine::Task<std::shared_ptr<Room>> MatchOrCreateAsync(QuickMatchOptions match, RoomCreateOptions create) = 0;
  // Public rooms that pass the filters, oldest first.
  virtual engine::Task<std::vector<RoomSummary>> QueryAsync(std::vector<RoomFilter> filters) = 0;
};

}  // namespace hummbox::sessions
