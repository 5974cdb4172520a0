// EnetTransport: the UDP transport for real play, on ENet. The host listens on a port; a client
// connects to an address and port. Two reliable, ordered ENet channels: the game's, and bulk
// (takes), which the game's overtakes.
//
// ENet moves data only while it is serviced, and acknowledgements come back only when the other
// side services too, so a link serviced once per frame crawls. This transport therefore
// services ENet continuously on an I/O thread of its own: Send queues packets for that thread,
// and the thread queues received packets and connection events, which Poll hands to the
// device's loop. No ENet call and no game code is made on the other side of that line. A host
// may run several (ioThreads), each with its own socket on the one port and the connections the
// kernel gives that socket; Poll takes from each in turn, and maxClients holds for them all.
//
// Under attack and loss:
// - every datagram is sealed with keys of its connection (SealedSocket), so a datagram forged
//   with a player's address is dropped before ENet acts on it;
// - what waits is bounded both ways, per connection and in all: a connection whose received
//   data the game has not taken, or whose unacknowledged sends pass the cap, is ended with
//   "Message limit exceeded." before memory grows. A packet sent on behalf of another
//   connection (SendFor, as a relay forwards) is charged to that one, which is ended instead;
//   a packet above maxPacketBytes is refused at its first fragment and its sender ended;
// - a connection this end ends is told why (the reason rides on ENet's disconnect), and a
//   reason the other end sent arrives with its Disconnected;
// - a connection that has not finished ENet's handshake within `helloSeconds` is reset, so
//   silent connects cannot hold the slots; hellos are metered per address and in all, and one
//   address (and its /24) holds only a share of the connections not yet welcomed (Welcomed),
//   so neither a storm of hellos nor connections that idle and come back keep a player out;
// - a client's first connect leaves as soon as the keys are agreed, not on ENet's resend;
// - a lost datagram is resent at least once a second however often it was lost before, and a
//   peer is given up only after `timeoutSeconds` without an acknowledgement;
// - what is sent waits in the link's own queue (LinkPacer) and is handed to ENet as the link's
//   window opens, game before bulk; the window follows what the link delivers per round trip.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/net/Transport.h"

namespace hummbox::net {

struct EnetConfig {
  std::string address = "127.0.0.1";              // client: the host to reach; host: the address to bind ("" = any)
  std::uint16_t port = 7777;                      // host: 0 picks a free port (see EnetTransport::BoundPort)
  std::size_t maxClients = 8;                     // host: connection slots, a full room of 4 and spares
  double connectTimeoutSeconds = 10;              // client: give up connecting after this long
  double timeoutSeconds = 15;                     // a peer that acknowledges nothing for this long is dropped
  double helloSeconds = 5;                        // host: a connection must finish its handshake within this
  std::size_t maxPacketBytes = 64 * 1024;         // larger packets are refused (both ways)
  std::size_t maxQueuedBytes = 16 * 1024 * 1024;  // per connection and way: waiting, not yet taken or acknowledged
  std::size_t maxTotalQueuedBytes = 64 * 1024 * 1024;  // host: the same over all connections (and threads), each way
  bool sealed = true;                                  // seal every datagram (both ends must agree)
  double linkBytesPerSecond = 0;                       // each link sends at most this (0: no cap)
  // Host: sockets on its port, each served by an I/O thread of its own; the kernel gives each
  // remote end to one of them (so a relay's links spread over its cores).
  std::size_t ioThreads = 1;
  // Host: each socket's receive buffer, asked for (the kernel grants what its settings allow).
  std::size_t receiveBufferBytes = 4 * 1024 * 1024;

  // False (with the reason in `error`) for settings that cannot work; the transport refuses
  // them (ArgumentOutOfRangeException).
  bool Validate(std::string& error) const;
};

// What waits for one connection now: the relay's charges, tests and benchmarks.
struct EnetPeerQueue {
  std::size_t receivedBytes = 0;  // received from it, not yet polled
  std::size_t sendingBytes = 0;   // queued on its link, not yet acknowledged
  std::size_t chargedBytes = 0;   // its traffic queued on other links (SendFor), not yet acknowledged
};

// What waits in the transport now, for tests and benchmarks.
struct EnetQueueStats {
  std::size_t receivedBytes = 0;       // received, not yet polled
  std::size_t sendingBytes = 0;        // sent, not yet acknowledged
  std::uint64_t droppedDatagrams = 0;  // refused by the seal or the hand-shake limits
};

class EnetTransport final : public Transport {
 public:
  explicit EnetTransport(EnetConfig config);
  ~EnetTransport() override;

  bool StartServer() override;
  bool StartClient() override;
  void Send(PeerHandle peer, std::vector<std::uint8_t> packet) override;
  void SendToAll(std::vector<std::uint8_t> packet) override;
  // Sends to `peer` what is `payer`'s traffic: it counts against payer's queue cap, and payer is
  // ended when it passes. A payer already gone charges nobody: the packet still goes while
  // `peer`'s link has room, and is dropped (not the link) when it has none.
  void SendFor(PeerHandle peer, std::vector<std::uint8_t> packet, PeerHandle payer, Lane lane = Lane::Game);
  void SendBulk(PeerHandle peer, std::vector<std::uint8_t> packet) override;
  void SendBulkToAll(std::vector<std::uint8_t> packet) override;
  bool Poll(TransportEvent& out) override;
  void DisconnectPeer(PeerHandle peer) override;
  void Welcomed(PeerHandle peer) override;
  void BeginShutdown(bool dropQueued) override;
  bool ShutdownFinished() override;

  // The port the host listens on (after StartServer).
  std::uint16_t BoundPort() const { return boundPort_.load(); }
  EnetQueueStats QueueStats() const;
  // Host: the receive buffer the kernel granted its sockets (the least of them), after StartServer.
  std::size_t ReceiveBufferBytes() const;
  EnetPeerQueue QueueOf(PeerHandle peer) const;
  // Returns once an event waits for Poll, or after `seconds` (a loop that only serves the
  // transport, as a relay's, forwards at once rather than on its next round).
  void WaitForEvent(double seconds);

 private:
  class Io;
  struct IoShared;
  bool Start(bool server);
  Io* IoOf(PeerHandle peer) const;
  bool AnyEvent() const;

  EnetConfig config_;
  std::vector<std::unique_ptr<Io>> ios_;
  std::shared_ptr<IoShared> shared_;
  std::size_t pollNext_ = 0;
  std::set<PeerHandle> reported_;  // connected as Poll has told, and not ended since
  std::atomic<std::uint16_t> boundPort_{0};
};

}  // namespace hummbox::net
