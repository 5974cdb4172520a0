// EmbeddedRelayLink: one device's link to its room's in-process relay — a LoopbackTransport that
// tells the EmbeddedRelay when it ends (shut down, or cut), so the room service hears of a host
// or member that is gone, as the real relay reports a lost connection.
#pragma once

#include <memory>
#include <string>

#include "platform/net/LoopbackTransport.h"
#include "platform/net/Transport.h"

namespace hummbox::server::embedded {

class EmbeddedRelay;

class EmbeddedRelayLink final : public net::Transport {
 public:
  EmbeddedRelayLink(std::weak_ptr<EmbeddedRelay> relay, std::shared_ptr<net::LoopbackTransport> inner,
                    std::string roomId, std::string playerId, bool isHost);
  // A link that goes away without a shut-down is a lost link too.
  ~EmbeddedRelayLink() override { End(); }

  bool StartServer() override { return inner_->StartServer(); }
  bool StartClient() override { return inner_->StartClient(); }
  void Send(net::PeerHandle peer, std::vector<std::uint8_t> packet) override { inner_->Send(peer, std::move(packet)); }
  void SendToAll(std::vector<std::uint8_t> packet) override { inner_->SendToAll(std::move(packet)); }
  bool Poll(net::TransportEvent& out) override;
  void DisconnectPeer(net::PeerHandle peer) override { inner_->DisconnectPeer(peer); }
  void BeginShutdown(bool dropQueued) override;
  bool ShutdownFinished() override { return inner_->ShutdownFinished(); }

  net::LoopbackTransport& inner() { return *inner_; }
  const std::string& roomId() const { return roomId_; }
  const std::string& playerId() const { return playerId_; }
  bool isHost() const { return isHost_; }
  // Set once the relay no longer counts this link as connected.
  bool ended = false;

 private:
  void End();

  std::weak_ptr<EmbeddedRelay> relay_;
  std::shared_ptr<net::LoopbackTransport> inner_;
  std::string roomId_, playerId_;
  bool isHost_;
};

}  // namespace hummbox::server::embedded
