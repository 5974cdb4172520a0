// EmbeddedRelay: the relay of the in-process backend — one loopback hub per room, a link for
// whoever holds a relay token of the room (nobody else), and the liveness rules of the real
// relay: a host whose link ends takes its room with it, a member whose link ends frees its seat,
// a deleted room cuts every member off with "The host closed the room.", a member that leaves
// is disconnected from its host.
//
// Hooks for tests: drop a room's host or one of its players now (as a lost link), and reach a
// room's hub (delays, refused connections, injected packets).
//
// Needs: server/rooms (RoomService), platform/net (LoopbackTransport).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/engine/Device.h"
#include "platform/net/LoopbackTransport.h"
#include "server/rooms/RoomService.h"

namespace hummbox::server::embedded {

class EmbeddedRelayLink;

inline constexpr const char* kHostClosedReason = "The host closed the room.";

class EmbeddedRelay : public std::enable_shared_from_this<EmbeddedRelay> {
 public:
  // Listens to the service's changes; `rooms` outlives the relay.
  static std::shared_ptr<EmbeddedRelay> Create(rooms::RoomService& rooms);

  // A link for `device` to the room, admitted by `token`; none when the token admits nobody or
  // the host is not there yet.
  std::shared_ptr<net::Transport> Admit(engine::Device& device, const std::string& roomId, const std::string& token);

  // Test hooks ----------------------------------------------------------------------------
  // Cuts the room's host off (every member sees `reason`); false when there is no such link.
  bool DropHost(const std::string& roomId, const std::string& reason = "Connection timed out.");
  // Cuts one member off as a lost link; false when there is no such link.
  bool DropPlayer(const std::string& roomId, const std::string& playerId,
                  const std::string& reason = "Connection timed out.");
  // The room's hub; none when the room has no relay allocation.
  std::shared_ptr<net::LoopbackHub> Hub(const std::string& roomId) const;

 private:
  friend class EmbeddedRelayLink;
  explicit EmbeddedRelay(rooms::RoomService& rooms) : rooms_(rooms) {}
  struct Allocation {
    std::shared_ptr<net::LoopbackHub> hub;
    EmbeddedRelayLink* host = nullptr;
    std::map<std::string, EmbeddedRelayLink*> members;
  };
  void LinkEnded(EmbeddedRelayLink& link);
  void Changed(const rooms::RoomChange& change);

  rooms::RoomService& rooms_;
  std::map<std::string, Allocation> allocations_;
};

}  // namespace hummbox::server::embedded
