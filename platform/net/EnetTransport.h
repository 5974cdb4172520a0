// EnetTransport: the UDP transport for real play, on ENet. The host listens on a port; a client
// connects to an address and port. One reliable, ordered channel carries everything.
//
// ENet moves data only while it is serviced, and acknowledgements come back only when the other
// side services too, so a link serviced once per frame crawls. This transport therefore
// services ENet continuously on an I/O thread of its own: Send queues packets for that thread,
// and the thread queues received packets and connection events, which Poll hands to the
// device's loop. No ENet call and no game code is made on the other side of that line.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/Transport.h"

namespace hummbox::net {

struct EnetConfig {
  std::string address = "127.0.0.1";  // client: the host to reach; host: the address to bind ("" = any)
  std::uint16_t port = 7777;          // host: 0 picks a free port (see EnetTransport::BoundPort)
  std::size_t maxClients = 8;         // host: connection slots
  double connectTimeoutSeconds = 10;  // client: give up connecting after this long
  double timeoutSeconds = 10;         // a silent peer is dropped after this long
  std::size_t maxPacketBytes = 64 * 1024;        // larger packets are refused (both ways)
  std::size_t maxQueuedBytes = 32 * 1024 * 1024;  // per connection, not yet acknowledged

  void Validate() const;
};

class EnetTransport final : public Transport {
 public:
  explicit EnetTransport(EnetConfig config);
  ~EnetTransport() override;

  bool StartServer() override;
  bool StartClient() override;
  void Send(PeerHandle peer, std::vector<std::uint8_t> packet) override;
  bool Poll(TransportEvent& out) override;
  void DisconnectPeer(PeerHandle peer) override;
  void BeginShutdown(bool dropQueued) override;
  bool ShutdownFinished() override;

  // The port the host listens on (after StartServer).
  std::uint16_t BoundPort() const { return boundPort_.load(); }

 private:
  struct Io;
  EnetConfig config_;
  std::unique_ptr<Io> io_;
  std::atomic<std::uint16_t> boundPort_{0};
};

}  // namespace hummbox::net
