// Room: the room this device belongs to, as the room client handed it over — read-outs of the
// last state the service answered with, the host's controls, and leaving. Implementations
// (HttpRoom, server/embedded's EmbeddedRoom) carry the three calls to their service; the rest
// is here so that both behave alike.
//
//   auto room = co_await online.Rooms().CreateAsync(options);   // networking runs as host now
//   room->HostControls().SetLocked(false);
//   co_await room->HostControls().SaveAsync();
//   co_await room->LeaveAsync();                                // networking stops
//
// Calls answer on the device's loop and fail with SessionServiceException (room codes and
// messages of RoomTypes).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/engine/Device.h"
#include "platform/engine/Task.h"
#include "platform/net/Transport.h"
#include "platform/sessions/RoomHostControls.h"
#include "platform/sessions/RoomTypes.h"

namespace hummbox::sessions {

class Room;
engine::Task<std::shared_ptr<Room>> StartRoomNetworkAsync(engine::Device& device, std::shared_ptr<Room> room,
                                                          std::shared_ptr<net::Transport> transport);

class Room : public std::enable_shared_from_this<Room> {
 public:
  Room(engine::Device& device, RoomSnapshot snapshot, std::string localPlayerId);
  virtual ~Room() = default;
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;

  const std::string& Id() const { return snapshot_.id; }
  const std::string& Code() const { return snapshot_.code; }
  const std::string& Name() const { return snapshot_.name; }
  // The service names this device's player the room's host.
  bool IsHost() const { return snapshot_.hostPlayerId == localPlayerId_; }
  int MaxPlayers() const { return snapshot_.maxPlayers; }
  int PlayerCount() const { return snapshot_.PlayerCount(); }
  bool IsLocked() const { return snapshot_.isLocked; }
  bool IsPrivate() const { return snapshot_.isPrivate; }
  bool HasPassword() const { return snapshot_.hasPassword; }
  const std::map<std::string, RoomProperty>& Properties() const { return snapshot_.properties; }
  const RoomSnapshot& Snapshot() const { return snapshot_; }

  // Throws SessionServiceException "not_host" on a member.
  RoomHostControls& HostControls();
  // A member frees its seat (the host sees it disconnect); the host deletes the room. Either way
  // this device's networking layer stops, even when the call fails. A gone room is no failure.
  engine::Task<void> LeaveAsync();

 protected:
  // The service calls of an implementation.
  virtual engine::Task<RoomSnapshot> SaveCall(RoomChanges changes) = 0;
  virtual engine::Task<void> DeleteCall() = 0;
  virtual engine::Task<void> LeaveCall() = 0;

 private:
  friend class RoomHostControls;
  friend engine::Task<std::shared_ptr<Room>> StartRoomNetworkAsync(engine::Device&, std::shared_ptr<Room>,
                                                                   std::shared_ptr<net::Transport>);
  static engine::Task<void> SaveRun(std::shared_ptr<Room> self, engine::Task<RoomSnapshot> call);
  static engine::Task<void> EndRun(std::shared_ptr<Room> self, engine::Task<void> call);

  engine::Device& device_;
  RoomSnapshot snapshot_;
  std::string localPlayerId_;
  RoomHostControls controls_{*this};
};

}  // namespace hummbox::sessions
