// RelayTransport: the networking layer's transport to a room's relay (server/relay), over a
// sealed ENet link. It admits itself with the room's relay ticket (Hello), then carries the
// layer's packets in relay frames: as host, each member is a connection whose handle is the
// relay's stamp for it, and what a member sent arrives under that stamp only; as member, the
// host is kServerPeer. A refused or failed admission, a host gone, a kick or a time-out arrive
// as Disconnected with the relay's reason.
//
// Needs: platform/net (EnetTransport), platform/sessions (RelayFrame).
#pragma once

#include <deque>
#include <memory>
#include <string>

#include "platform/net/EnetTransport.h"
#include "platform/sessions/RelayFrame.h"

namespace hummbox::sessions {

struct RelayLinkConfig {
  std::string address = "127.0.0.1";  // the relay
  std::uint16_t port = 0;
  std::string roomId, token;          // the ticket; the token is a secret, never logged
  double connectTimeoutSeconds = 10;  // give up reaching the relay after this long
  double timeoutSeconds = 10;         // the relay acknowledges nothing for this long: gone
};

class RelayTransport final : public net::Transport {
 public:
  explicit RelayTransport(RelayLinkConfig config);

  bool StartServer() override { return Start(true); }
  bool StartClient() override { return Start(false); }
  void Send(net::PeerHandle peer, std::vector<std::uint8_t> packet) override;
  // As host: one fan-out frame, uploaded once; the relay hands it to every member the host has
  // already sent something of its own (so a member whose Joined is still on its way gets none).
  void SendToAll(std::vector<std::uint8_t> packet) override;
  // The same on the link's bulk lane; the relay forwards each frame on the lane it came on.
  void SendBulk(net::PeerHandle peer, std::vector<std::uint8_t> packet) override;
  void SendBulkToAll(std::vector<std::uint8_t> packet) override;
  bool Poll(net::TransportEvent& out) override;
  void DisconnectPeer(net::PeerHandle peer) override;
  void BeginShutdown(bool dropQueued) override { link_->BeginShutdown(dropQueued); }
  bool ShutdownFinished() override { return link_->ShutdownFinished(); }
  // The relay has admitted this link (seen by Poll).
  bool Admitted() const { return welcomed_ && !ended_; }
  // Frames and their bytes this end has put on its link to the relay.
  std::uint64_t framesSent() const { return framesSent_; }
  std::uint64_t bytesSent() const { return bytesSent_; }

 private:
  bool Start(bool host);
  // Turns one event of the link into the layer's events (none, one or more).
  void Translate(net::TransportEvent& ev);
  void Lost(std::string reason);
  void Upload(const RelayFrame& frame, net::Lane lane = net::Lane::Game);
  void SendOn(net::PeerHandle peer, std::vector<std::uint8_t> packet, net::Lane lane);

  RelayLinkConfig config_;
  std::unique_ptr<net::EnetTransport> link_;
  std::deque<net::TransportEvent> ready_;
  bool host_ = false, welcomed_ = false, ended_ = false;
  std::uint64_t framesSent_ = 0, bytesSent_ = 0;
};

}  // namespace hummbox::sessions
