// Transport: what the networking layer needs from a link between a host and its clients — one
// reliable, ordered stream of packets per connection (and a second one, for bulk, that the game's
// stream overtakes), connect and disconnect events, and an orderly shut-down. NetCore drives it
// from the device's frame (Network phase) and never from another thread; a transport that
// services its sockets on an I/O thread of its own hands the events over through Poll.
//
// Implementations: LoopbackTransport (devices in one process), EnetTransport (UDP via ENet);
// the relay client of the room service implements the same interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hummbox::net {

// The transport's own number for a connection. A client sees its host as kServerPeer.
using PeerHandle = std::uint32_t;
inline constexpr PeerHandle kServerPeer = 0;

// Which stream of a connection a packet travels on. Each is reliable and ordered in itself; the
// game's messages never wait behind bulk (takes), so the two are not ordered with each other.
enum class Lane : std::uint8_t { Game, Bulk };

struct TransportEvent {
  enum class Kind { Connected, Disconnected, Received };
  Kind kind = Kind::Received;
  PeerHandle peer = kServerPeer;
  std::vector<std::uint8_t> data;  // Received: one whole packet
  std::string reason;              // Disconnected: why, when the transport knows (may be empty)
  Lane lane = Lane::Game;          // Received: the stream it came on
};
// On a host, Disconnected with peer kServerPeer means the transport itself failed (for example
// its relay link went down); no client connection has that handle.

class Transport {
 public:
  virtual ~Transport() = default;

  // Starts accepting clients (host) or connecting to the host (client). False when it cannot
  // start at all; a connection that fails later arrives as Disconnected.
  virtual bool StartServer() = 0;
  virtual bool StartClient() = 0;

  // Queues one packet on the peer's reliable, ordered stream.
  virtual void Send(PeerHandle peer, std::vector<std::uint8_t> packet) = 0;
  // Host: queues one packet for every connection Poll has reported Connected and that has not
  // ended since, in order with what Send queued before it. A relay uploads it once.
  virtual void SendToAll(std::vector<std::uint8_t> packet) = 0;
  // The same on the bulk stream. A transport with one stream keeps everything in its order.
  virtual void SendBulk(PeerHandle peer, std::vector<std::uint8_t> packet) { Send(peer, std::move(packet)); }
  virtual void SendBulkToAll(std::vector<std::uint8_t> packet) { SendToAll(std::move(packet)); }
  // The next event, if any; called until it returns false once per frame.
  virtual bool Poll(TransportEvent& out) = 0;
  // Ends one connection after what was queued for it has been delivered. No Disconnected event
  // follows for a connection ended this way.
  virtual void DisconnectPeer(PeerHandle peer) = 0;

  // Host: the game has let this connection in. Until then it counts against what its address
  // may hold of the connections that wait, so that one address cannot keep others out.
  virtual void Welcomed(PeerHandle /*peer*/) {}

  // Begins the shut-down: deliver what is queued (unless `dropQueued`), then close everything.
  virtual void BeginShutdown(bool dropQueued) = 0;
  // True once the shut-down has finished; polled each frame after BeginShutdown.
  virtual bool ShutdownFinished() = 0;
};

}  // namespace hummbox::net
