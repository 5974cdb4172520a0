/*
 * Carries the game's packets through a relay, for a host or a member, over a single client link.
 * Once the link connects, Translate sends Hello, and only the relay's Welcome opens the way for
 * packets. Poll drives all of this: it pulls link events, has Translate turn them into events in
 * ready_, and hands those out in order. ended_ is final and stops both sending and reading from
 * the link.
 */
#include "platform/sessions/RelayTransport.h"

#include "platform/net/Wire.h"

namespace hummbox::sessions {
namespace {

using Kind = net::TransportEvent::Kind;
constexpr const char* kRefused = "Could not connect to the relay.";

}  // namespace

RelayTransport::RelayTransport(RelayLinkConfig config) : config_(std::move(config)) {}

bool RelayTransport::Start(bool host) {
  // The link is never reset, so a transport starts once, even if that start failed.
  if (link_) return false;
  host_ = host;
  net::EnetConfig ec;
  ec.address = config_.address;
  ec.port = config_.port;
  ec.connectTimeoutSeconds = config_.connectTimeoutSeconds;
  ec.timeoutSeconds = config_.timeoutSeconds;
  ec.maxPacketBytes = 64 * 1024 + 16;
  // A host's one link carries what every member is sent.
  ec.maxQueuedBytes = (host ? 32 : 8) * 1024 * 1024;
  link_ = std::make_unique<net::EnetTransport>(ec);
  // Host and member both connect as clients, because the relay is the server to both.
  return link_->StartClient();
}

void RelayTransport::Send(net::PeerHandle peer, std::vector<std::uint8_t> packet) {
  SendOn(peer, std::move(packet), net::Lane::Game);
}

void RelayTransport::SendBulk(net::PeerHandle peer, std::vector<std::uint8_t> packet) {
  SendOn(peer, std::move(packet), net::Lane::Bulk);
}

void RelayTransport::SendOn(net::PeerHandle peer, std::vector<std::uint8_t> packet, net::Lane lane) {
  // Packets sent before Welcome or after the end are dropped without a word, not queued.
  if (!welcomed_ || ended_) return;
  RelayFrame f;
  f.type = host_ ? RelayFrameType::HostSend : RelayFrameType::ToHost;
  // For a member this has no effect, as ToHost frames are encoded without a member field.
  f.member = peer;
  f.payload = std::move(packet);
  Upload(f, lane);
}

void RelayTransport::Upload(const RelayFrame& frame, net::Lane lane) {
  auto bytes = EncodeRelayFrame(frame);
  ++framesSent_;
  bytesSent_ += bytes.size();
  if (lane == net::Lane::Bulk)
    link_->SendBulk(net::kServerPeer, std::move(bytes));
  else
    link_->Send(net::kServerPeer, std::move(bytes));
}

void RelayTransport::SendToAll(std::vector<std::uint8_t> packet) {
  if (host_) Send(kAllMembers, std::move(packet));
}

void RelayTransport::SendBulkToAll(std::vector<std::uint8_t> packet) {
  if (host_) SendBulk(kAllMembers, std::move(packet));
}

// A member that leaves gets no Disconnected event from this call. A host only asks for the kick;
// the member's Disconnected is queued when a Left frame arrives.
void RelayTransport::DisconnectPeer(net::PeerHandle peer) {
  if (!link_ || ended_) return;
  if (!host_) {
    ended_ = true;
    link_->DisconnectPeer(net::kServerPeer);
    return;
  }
  RelayFrame kick;
  kick.type = RelayFrameType::HostKick;
  kick.member = peer;
  Upload(kick);
}

void RelayTransport::Lost(std::string reason) {
  // Only the first reason counts, so the layer above sees the end of the link once.
  if (ended_) return;
  ended_ = true;
  ready_.push_back({Kind::Disconnected, net::kServerPeer, {}, std::move(reason)});
}

void RelayTransport::Translate(net::TransportEvent& ev) {
  if (ev.kind == Kind::Connected) {
    RelayFrame hello;
    hello.type = RelayFrameType::Hello;
    hello.roomId = config_.roomId;
    hello.token = config_.token;
    Upload(hello);
    return;
  }
  // Before Welcome the link's own reason is replaced by the general refusal; after it, a reason
  // such as a time-out is passed on.
  if (ev.kind == Kind::Disconnected) return Lost(welcomed_ && !ev.reason.empty() ? ev.reason : kRefused);
  RelayFrame f;
  try {
    f = DecodeRelayFrame(ev.data);
  } catch (const net::WireError&) {
    link_->DisconnectPeer(net::kServerPeer);
    return Lost("Malformed message.");
  }
  switch (f.type) {
    case RelayFrameType::Welcome:
      // A second Welcome, or one for the other role, ends the link.
      if (welcomed_ || f.isHost != host_) {
        link_->DisconnectPeer(net::kServerPeer);
        return Lost(kRefused);
      }
      welcomed_ = true;
      // Only a member learns of a connection here; a host's connections come from Joined frames.
      if (!host_) ready_.push_back({Kind::Connected, net::kServerPeer, {}, {}});
      return;
    case RelayFrameType::Bye:
      return Lost(f.reason.empty() ? kRefused : f.reason);
    case RelayFrameType::FromHost:
      if (!host_ && welcomed_) ready_.push_back({Kind::Received, net::kServerPeer, std::move(f.payload), {}, ev.lane});
      return;
    case RelayFrameType::FromMember:
      // kServerPeer is the handle under which the link's own end is reported, so no member may
      // appear under it.
      if (host_ && welcomed_ && f.member != net::kServerPeer)
        ready_.push_back({Kind::Received, f.member, std::move(f.payload), {}, ev.lane});
      return;
    case RelayFrameType::Joined:
      if (host_ && welcomed_ && f.member != net::kServerPeer) ready_.push_back({Kind::Connected, f.member, {}, {}});
      return;
    case RelayFrameType::Left:
      if (host_ && welcomed_ && f.member != net::kServerPeer)
        ready_.push_back({Kind::Disconnected, f.member, {}, f.reason});
      return;
    default:
      // Frames only a peer sends are no relay's word.
      link_->DisconnectPeer(net::kServerPeer);
      return Lost("Malformed message.");
  }
}

// Keeps reading while link events yield nothing for the layer, such as the connect that only
// triggers Hello. Events queued before the end are still handed out after it.
bool RelayTransport::Poll(net::TransportEvent& out) {
  net::TransportEvent ev;
  while (ready_.empty() && !ended_ && link_ && link_->Poll(ev)) Translate(ev);
  if (ready_.empty()) return false;
  out = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

}  // namespace hummbox::sessions
