// Relay: the rooms' relay on an ENet port of its own. Every datagram is sealed with keys of its
// connection (EnetTransport), and a connection is admitted only by a Hello with a relay token
// the room service issued for that room and player: the room's host with its host token, each
// member with its own. Nobody else gets in, and a connection that sends no Hello in time is
// dropped. The relay forwards host to member and member to host only, each frame on the lane
// (game or bulk) it came on, stamps what reaches the
// host with the member id it gave that connection (never a payload's word), holds a member that
// comes before its host until the host is in (within the hello deadline), sends one host
// message to every member the host has addressed before when it asks for all (a member whose
// Joined is still on its way has not been welcomed by the host), caps message size and queued
// bytes per connection both ways (EnetTransport: "Message limit exceeded."), sends each
// connection at most `linkBytesPerSecond` (a member what it is sent, a host what its members
// send: one room's round cannot take the whole relay), keeps alive, times out, and
// tells the other side why a peer went away. What a member sends its host is charged to the
// member while it waits on the host's link, so a member that floods is the one ended. A member
// whose grant predates the room's lock gets in only if it was in the room at the lock. A host whose link ends takes its
// room with it (RoomService::HostLost); a member whose link ends frees its seat. Rooms deleted or left through the room
// service (any thread) are cut off here on the relay's own thread. Sealing, opening and pacing
// run on the transport's I/O threads (`ioThreads`), so the relay's links spread over the cores.
//
// Needs: server/rooms (RoomService), platform/net (EnetTransport), platform/sessions (RelayFrame).
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net/EnetTransport.h"
#include "platform/sessions/RelayFrame.h"
#include "server/rooms/RoomService.h"

namespace hummbox::server::relay {

struct RelayConfig {
  std::string address = "127.0.0.1";        // the address to listen on ("" = any)
  std::uint16_t port = 0;                   // 0 picks a free port (port() tells which)
  std::size_t maxConnections = 256;         // hosts and members at once, every room together
  double helloSeconds = 5;                  // a connection must be admitted within this
  double timeoutSeconds = 10;               // a peer that acknowledges nothing for this long is gone
  std::size_t maxMessageBytes = 64 * 1024;  // one message's payload
  // Per connection and way; a host's one link carries what every member of its room is sent.
  std::size_t maxQueuedBytes = 32 * 1024 * 1024;
  // Every connection together, each way: a round of takes in every room of a busy relay waits
  // here while the links carry it, and a connection whose bytes pass it is ended.
  std::size_t maxTotalQueuedBytes = std::size_t{2} << 30;
  // What the relay sends each connection per second at most: a member what its room sends it,
  // a host what its members send (so one room's round cannot take the whole relay). 0: no cap.
  double linkBytesPerSecond = 32 * 1024 * 1024;
  // Sockets on the port, each with an I/O thread of its own that seals, opens and paces the
  // links the kernel gives it; 0: one per core, at most 8.
  std::size_t ioThreads = 0;
  // Each socket's receive buffer: what arrives while its thread sends for its links waits here,
  // and what does not fit is lost and resent. Past the system's cap (net.core.rmem_max) only
  // with CAP_NET_ADMIN.
  std::size_t receiveBufferBytes = 32 * 1024 * 1024;
  bool Validate(std::string& error) const;
};

class Relay {
 public:
  Relay(rooms::RoomService& rooms, RelayConfig config);
  ~Relay();

  // Binds the port; false with a reason when it cannot.
  bool Start(std::string& error);
  std::uint16_t port() const { return transport_ ? transport_->BoundPort() : 0; }
  // After Start: the I/O threads, and the receive buffer the kernel granted each socket.
  std::size_t ioThreads() const { return ioThreads_; }
  std::size_t receiveBufferBytes() const { return transport_ ? transport_->ReceiveBufferBytes() : 0; }
  // Serves until Stop() (from any thread).
  void Run();
  void Stop() { stop_ = true; }
  // One round: the transport's events, the room service's changes, the hello deadline.
  void Pump();

 private:
  struct Conn {
    double since = 0;
    bool admitted = false;
    std::string roomId, playerId;
    bool isHost = false;
    bool waiting = false;  // a member admitted before its host: welcomed when the host comes
    std::uint32_t member = 0;
    bool addressed = false;  // the host has sent this member a message of its own
  };
  struct Allocation {
    net::PeerHandle host = 0;
    std::map<std::uint32_t, net::PeerHandle> members;
    std::vector<net::PeerHandle> waiting;  // members admitted before the host
    std::uint32_t nextMember = 1;
  };
  // Gives an admitted member its id and tells both sides.
  void Seat(net::PeerHandle peer, Conn& conn, Allocation& room);
  void OnReceived(net::PeerHandle peer, const std::vector<std::uint8_t>& data, net::Lane lane);
  void OnHello(net::PeerHandle peer, Conn& conn, const sessions::RelayFrame& hello);
  // The player has a live link in the room now (so it was there when the host locked it).
  bool Present(const std::string& roomId, const std::string& playerId) const;
  void OnHostFrame(Conn& conn, const sessions::RelayFrame& frame, net::Lane lane);
  void OnLost(net::PeerHandle peer, const std::string& reason);
  void OnRoomDeleted(const std::string& roomId);
  void OnMemberLeft(const std::string& roomId, const std::string& playerId);
  void Send(net::PeerHandle peer, const sessions::RelayFrame& frame);
  // Says why, then ends the connection (what was queued is delivered first).
  void End(net::PeerHandle peer, const std::string& reason);
  void Forget(net::PeerHandle peer, const std::string& reason);
  double Now() const;

  rooms::RoomService& rooms_;
  RelayConfig config_;
  std::unique_ptr<net::EnetTransport> transport_;
  std::size_t ioThreads_ = 0;
  std::map<net::PeerHandle, Conn> conns_;
  std::map<std::string, Allocation> allocations_;
  // Changes from the room service (any thread); shared with its listener, which outlives us.
  struct Inbox {
    std::mutex mutex;
    std::vector<rooms::RoomChange> changes;
    bool open = true;
  };
  std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
  std::atomic<bool> stop_{false};
};

}  // namespace hummbox::server::relay
