/*
 * Carries events between devices of one process by pushing them straight into the receiver's
 * inbox. Both ends go through Deliver, which stamps an event with the receiver's frame from which
 * Poll may hand it out. The hub's links_ pair a connected client with the handle the host knows it
 * by, and sending and disconnecting look the link up there. Transports share ownership of the hub,
 * while the hub holds raw pointers to them, so a transport must leave the hub before it dies.
 * Nothing is locked, so all devices of a hub must run on one thread.
 */
#include "platform/net/LoopbackTransport.h"

#include <algorithm>

namespace hummbox::net {

struct LoopbackHub::Link {
  LoopbackTransport* client = nullptr;
  PeerHandle handle = 0;  // the host's number for this client
};

// CreateTransport calls shared_from_this, which throws unless a shared_ptr already owns the hub.
std::shared_ptr<LoopbackHub> LoopbackHub::Create() { return std::shared_ptr<LoopbackHub>(new LoopbackHub()); }

std::shared_ptr<LoopbackTransport> LoopbackHub::CreateTransport(engine::Device& device) {
  return std::make_shared<LoopbackTransport>(shared_from_this(), device);
}

void LoopbackHub::Deliver(LoopbackTransport& to, TransportEvent event) {
  // Stamped with the receiver's frame: it sees the event on its next frame at the earliest.
  std::int64_t due = to.device_.time().frameCount() + std::max(1, delayFrames);
  if (jitterFrames > 0) {
    // Advances the seed and takes its upper 16 bits, since the low bits of such a generator repeat
    // quickly. With seed 1, delayFrames 1, jitterFrames 2 and the receiver on frame 10, the draw
    // is 15496 % 3 = 1, so the event is due on frame 12.
    jitterSeed = jitterSeed * 1664525u + 1013904223u;
    due += (jitterSeed >> 16) % static_cast<std::uint32_t>(jitterFrames + 1);
    // Poll looks at the front of the inbox alone, so a due frame earlier than its predecessor's is
    // raised to match it.
    if (!to.inbox_.empty()) due = std::max(due, to.inbox_.back().dueFrame);
  }
  to.inbox_.push_back({due, std::move(event)});
}

// The handle is not checked against links_, so a test can also speak for a peer that never
// connected. Without a host the packet is discarded.
void LoopbackHub::InjectToHost(PeerHandle peer, std::vector<std::uint8_t> packet) {
  if (host_) Deliver(*host_, {TransportEvent::Kind::Received, peer, std::move(packet), {}});
}

void LoopbackHub::InjectToClient(LoopbackTransport& client, std::vector<std::uint8_t> packet) {
  Deliver(client, {TransportEvent::Kind::Received, kServerPeer, std::move(packet), {}});
}

PeerHandle LoopbackHub::HostSideHandle(const LoopbackTransport& client) const {
  for (auto& l : links_)
    if (l->client == &client) return l->handle;
  return 0;
}

void LoopbackHub::Unlink(Link& link, const std::string& clientReason, const std::string& hostReason, bool notifyHost,
                         bool notifyClient) {
  // Both fields are copied out first because the erase below destroys the link.
  LoopbackTransport* client = link.client;
  PeerHandle handle = link.handle;
  std::erase_if(links_, [&](const std::unique_ptr<Link>& l) { return l.get() == &link; });
  if (notifyClient && client) Deliver(*client, {TransportEvent::Kind::Disconnected, kServerPeer, {}, clientReason});
  if (notifyHost && host_) Deliver(*host_, {TransportEvent::Kind::Disconnected, handle, {}, hostReason});
}

void LoopbackHub::Drop(LoopbackTransport& client, std::string reason) {
  for (auto& l : links_) {
    if (l->client != &client) continue;
    // A lost link loses what was in flight on it.
    PeerHandle h = l->handle;
    // Cleared before Unlink, so that the Disconnected event it queues is not lost as well.
    client.inbox_.clear();
    if (host_) std::erase_if(host_->inbox_, [h](const LoopbackTransport::Pending& p) { return p.event.peer == h; });
    Unlink(*l, reason, "Connection timed out.", true, true);
    // Unlink has erased from links_, which invalidates the loop's iterator and l, so the loop must
    // end here.
    return;
  }
}

void LoopbackHub::DropHost(std::string reason) {
  while (!links_.empty()) {
    links_.front()->client->inbox_.clear();
    Unlink(*links_.front(), reason, {}, false, true);
  }
  if (host_) {
    host_->inbox_.clear();
    // The host's own loss is reported under kServerPeer, not under a client's handle. host_ stays
    // set, because the transport itself has not shut down.
    Deliver(*host_, {TransportEvent::Kind::Disconnected, kServerPeer, {}, reason});
  }
}

LoopbackTransport::LoopbackTransport(std::shared_ptr<LoopbackHub> hub, engine::Device& device)
    : hub_(std::move(hub)), device_(device) {}

LoopbackTransport::~LoopbackTransport() {
  if (started_ && !shuttingDown_) BeginShutdown(true);
  if (hub_->host_ == this) hub_->host_ = nullptr;
}

// A hub takes one host at a time, and started_ is never reset, so a transport can be started only
// once.
bool LoopbackTransport::StartServer() {
  if (started_ || hub_->host_) return false;
  started_ = isServer_ = true;
  hub_->host_ = this;
  return true;
}

bool LoopbackTransport::StartClient() {
  if (started_) return false;
  started_ = true;
  if (!hub_->host_ || hub_->refuseConnections || hub_->host_->shuttingDown_) {
    // A refused connection still counts as a successful start: the failure arrives later through
    // Poll as a Disconnected event.
    hub_->Deliver(*this, {TransportEvent::Kind::Disconnected, kServerPeer, {}, "Could not connect to the relay."});
    return true;
  }
  auto link = std::make_unique<LoopbackHub::Link>();
  link->client = this;
  link->handle = hub_->nextHandle_++;
  // Queued before the client can send anything, so the host reads Connected ahead of the client's
  // first packet.
  hub_->Deliver(*hub_->host_, {TransportEvent::Kind::Connected, link->handle, {}, {}});
  hub_->Deliver(*this, {TransportEvent::Kind::Connected, kServerPeer, {}, {}});
  hub_->links_.push_back(std::move(link));
  return true;
}

// A client has one link, so its peer argument is ignored. On the host, a handle without a link
// drops the packet silently.
void LoopbackTransport::Send(PeerHandle peer, std::vector<std::uint8_t> packet) {
  for (auto& l : hub_->links_) {
    if (isServer_ && l->handle == peer) return hub_->Deliver(*l->client, {TransportEvent::Kind::Received, kServerPeer, std::move(packet), {}});
    if (!isServer_ && l->client == this) {
      if (hub_->host_) hub_->Deliver(*hub_->host_, {TransportEvent::Kind::Received, l->handle, std::move(packet), {}});
      return;
    }
  }
}

void LoopbackTransport::SendToAll(std::vector<std::uint8_t> packet) {
  // Goes by reported_ and not links_: a peer whose Connected event has not yet come out of Poll
  // gets nothing.
  for (PeerHandle peer : reported_) Send(peer, packet);
}

bool LoopbackTransport::Poll(TransportEvent& out) {
  if (inbox_.empty() || inbox_.front().dueFrame > device_.time().frameCount()) return false;
  out = std::move(inbox_.front().event);
  inbox_.pop_front();
  if (out.kind == TransportEvent::Kind::Connected) reported_.insert(out.peer);
  if (out.kind == TransportEvent::Kind::Disconnected) reported_.erase(out.peer);
  return true;
}

// The side that calls this gets no Disconnected event, so reported_ is updated here instead of in
// Poll. Unlike Drop, it leaves packets already in the other side's inbox, and they come out ahead
// of the Disconnected event.
void LoopbackTransport::DisconnectPeer(PeerHandle peer) {
  reported_.erase(peer);
  for (auto& l : hub_->links_) {
    if (isServer_ && l->handle == peer) return hub_->Unlink(*l, {}, {}, false, true);
    if (!isServer_ && l->client == this) return hub_->Unlink(*l, {}, {}, true, false);
  }
}

void LoopbackTransport::BeginShutdown(bool /*dropQueued: nothing waits on this side*/) {
  if (shuttingDown_) return;
  shuttingDown_ = true;
  if (isServer_) {
    while (!hub_->links_.empty()) hub_->Unlink(*hub_->links_.front(), {}, {}, false, true);
    if (hub_->host_ == this) hub_->host_ = nullptr;
  } else {
    DisconnectPeer(kServerPeer);
  }
  inbox_.clear();
  reported_.clear();
  // With shutdownHangSeconds at 0 the shut-down counts as finished at once; with 2, begun at real
  // time 5, ShutdownFinished turns true at 7.
  shutdownDoneAt_ = device_.time().RealtimeNow() + shutdownHangSeconds;
}

bool LoopbackTransport::ShutdownFinished() { return shuttingDown_ && device_.time().RealtimeNow() >= shutdownDoneAt_; }

}  // namespace hummbox::net
