/*
 * Passes transport calls on to a loopback link and watches for its end. A shut-down, a disconnect
 * seen in Poll and destruction all lead to End(), which reports to the relay at most once.
 */
#include "server/embedded/EmbeddedRelayLink.h"

#include "server/embedded/EmbeddedRelay.h"

namespace hummbox::server::embedded {

EmbeddedRelayLink::EmbeddedRelayLink(std::weak_ptr<EmbeddedRelay> relay, std::shared_ptr<net::LoopbackTransport> inner,
                                     std::string roomId, std::string playerId, bool isHost)
    : relay_(std::move(relay)),
      inner_(std::move(inner)),
      roomId_(std::move(roomId)),
      playerId_(std::move(playerId)),
      isHost_(isHost) {}

void EmbeddedRelayLink::End() {
  if (ended) return;
  if (auto relay = relay_.lock()) relay->LinkEnded(*this);
  // Set here as well for when the relay is already gone or no longer lists this link.
  ended = true;
}

bool EmbeddedRelayLink::Poll(net::TransportEvent& out) {
  if (!inner_->Poll(out)) return false;
  // A client's only connection is to its host; a host's own link is kServerPeer.
  if (out.kind == net::TransportEvent::Kind::Disconnected && (!isHost_ || out.peer == net::kServerPeer)) End();
  return true;
}

void EmbeddedRelayLink::BeginShutdown(bool dropQueued) {
  // Reported first, so the relay hears of it at once and not when the shut-down finishes.
  End();
  inner_->BeginShutdown(dropQueued);
}

}  // namespace hummbox::server::embedded
