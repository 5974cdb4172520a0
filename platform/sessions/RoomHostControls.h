// RoomHostControls: the host's edits of its room — the locked and private flags and room
// properties — gathered here and committed by SaveAsync all at once, or not at all. The pending
// edits go with the save, whatever its outcome. Reach it through Room::HostControls().
#pragma once

#include <string>

#include "platform/engine/Task.h"
#include "platform/sessions/RoomTypes.h"

namespace hummbox::sessions {

class Room;

class RoomHostControls {
 public:
  explicit RoomHostControls(Room& room) : room_(room) {}

  void SetLocked(bool locked) { pending_.isLocked = locked; }
  void SetPrivate(bool isPrivate) { pending_.isPrivate = isPrivate; }
  void SetProperty(std::string key, RoomProperty property) {
    pending_.properties[std::move(key)] = std::move(property);
  }
  const RoomChanges& Pending() const { return pending_; }

  // Commits the pending edits; "room_not_found" when the room is gone, "not_host" after a host change.
  engine::Task<void> SaveAsync();
  // Deletes the room (every member is disconnected with "The host closed the room.") and stops
  // this device's networking layer.
  engine::Task<void> DeleteAsync();

 private:
  Room& room_;
  RoomChanges pending_;
};

}  // namespace hummbox::sessions
