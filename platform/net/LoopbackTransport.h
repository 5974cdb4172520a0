// LoopbackTransport: links devices in one process (tests and the local party). A LoopbackHub
// joins one host transport and any number of client transports; a packet sent in one device's
// frame is delivered on the receiver's next frame, or `delayFrames` frames later.
//
// Hooks for tests: inject a raw packet as if client k had sent it, drop a connection on the
// spot (as a lost link, with no goodbye), refuse new connections, and make a shut-down hang for
// a number of seconds of the device's real time.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/net/NetTypes.h"
#include "platform/net/Transport.h"

namespace hummbox::net {

class LoopbackTransport;

class LoopbackHub : public std::enable_shared_from_this<LoopbackHub> {
 public:
  static std::shared_ptr<LoopbackHub> Create();

  // A transport for `device`. The one that calls StartServer is the host.
  std::shared_ptr<LoopbackTransport> CreateTransport(engine::Device& device);

  int delayFrames = 1;            // frames of the receiver between send and delivery (>= 1)
  // Up to this many frames more, varying from packet to packet (seeded, so a test repeats);
  // packets still arrive in the order they were sent, as on a reliable channel.
  int jitterFrames = 0;
  std::uint32_t jitterSeed = 1;
  bool refuseConnections = false; // new clients fail with "Could not connect to the relay."

  // Delivers `packet` to the host as if the client connection `peer` had sent it.
  void InjectToHost(PeerHandle peer, std::vector<std::uint8_t> packet);
  // Delivers `packet` to a client as if its host had sent it.
  void InjectToClient(LoopbackTransport& client, std::vector<std::uint8_t> packet);
  // The host-side handle of a client transport's connection (0 when not connected).
  PeerHandle HostSideHandle(const LoopbackTransport& client) const;
  // Cuts a client's connection without a goodbye: both sides see Disconnected (`reason` on the
  // client, "Connection timed out." on the host).
  void Drop(LoopbackTransport& client, std::string reason = "Connection timed out.");
  // Cuts the host away: every client sees Disconnected with `reason`.
  void DropHost(std::string reason = "Connection timed out.");

 private:
  friend class LoopbackTransport;
  struct Link;
  void Deliver(LoopbackTransport& to, TransportEvent event);
  void Unlink(Link& link, const std::string& clientReason, const std::string& hostReason, bool notifyHost,
              bool notifyClient);

  LoopbackTransport* host_ = nullptr;
  std::vector<std::unique_ptr<Link>> links_;
  PeerHandle nextHandle_ = 1;
};

class LoopbackTransport final : public Transport {
 public:
  LoopbackTransport(std::shared_ptr<LoopbackHub> hub, engine::Device& device);
  ~LoopbackTransport() override;

  bool StartServer() override;
  bool StartClient() override;
  void Send(PeerHandle peer, std::vector<std::uint8_t> packet) override;
  void SendToAll(std::vector<std::uint8_t> packet) override;
  bool Poll(TransportEvent& out) override;
  void DisconnectPeer(PeerHandle peer) override;
  void BeginShutdown(bool dropQueued) override;
  bool ShutdownFinished() override;

  // The next shut-down takes this many seconds of the device's real time to finish.
  double shutdownHangSeconds = 0;

  engine::Device& device() const { return device_; }

 private:
  friend class LoopbackHub;
  struct Pending {
    std::int64_t dueFrame;
    TransportEvent event;
  };
  std::shared_ptr<LoopbackHub> hub_;
  engine::Device& device_;
  std::deque<Pending> inbox_;
  std::set<PeerHandle> reported_;  // connected as Poll has told, and not ended since
  bool isServer_ = false;
  bool started_ = false;
  bool shuttingDown_ = false;
  double shutdownDoneAt_ = 0;
};

}  // namespace hummbox::net
