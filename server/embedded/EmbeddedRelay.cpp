/*
 * Ties the room service's view of who is present to the loopback links that carry the traffic.
 * Admit adds links, LinkEnded takes reports from links that end, and Changed acts on what the room
 * service announces. Allocations hold plain pointers to links owned by their callers, so a pointer
 * must leave its allocation whenever its link is marked `ended`; a marked link reports nothing
 * more, which stops the two sides from answering each other in circles.
 */
#include "server/embedded/EmbeddedRelay.h"

#include "server/embedded/EmbeddedRelayLink.h"

namespace hummbox::server::embedded {

std::shared_ptr<EmbeddedRelay> EmbeddedRelay::Create(rooms::RoomService& rooms) {
  std::shared_ptr<EmbeddedRelay> relay(new EmbeddedRelay(rooms));
  std::weak_ptr<EmbeddedRelay> weak = relay;
  // The listener holds a weak pointer, so the room service does not keep the relay alive. It is
  // registered here and not in the constructor, where no shared pointer owns the relay yet.
  rooms.OnChanged([weak](const rooms::RoomChange& change) {
    if (auto r = weak.lock()) r->Changed(change);
  });
  return relay;
}

std::shared_ptr<net::Transport> EmbeddedRelay::Admit(engine::Device& device, const std::string& roomId,
                                                     const std::string& token) {
  auto admission = rooms_.Admit(roomId, token);
  if (!admission) return nullptr;
  auto it = allocations_.find(roomId);
  if (admission->isHost) {
    // The first host admitted creates the hub, and a host admitted again joins the same one;
    // members are turned away while no host is linked.
    if (it == allocations_.end()) it = allocations_.emplace(roomId, Allocation{net::LoopbackHub::Create()}).first;
  } else if (it == allocations_.end() || !it->second.host) {
    return nullptr;
  }
  Allocation& a = it->second;
  auto link = std::make_shared<EmbeddedRelayLink>(weak_from_this(), a.hub->CreateTransport(device), roomId,
                                                  admission->playerId, admission->isHost);
  if (admission->isHost) {
    if (a.host) a.host->ended = true;  // a host admitted again replaces its old link
    a.host = link.get();
  } else {
    // Marking the old link first means its later End() cannot free the seat that the new link now
    // holds.
    if (auto old = a.members.find(admission->playerId); old != a.members.end()) old->second->ended = true;
    a.members[admission->playerId] = link.get();
  }
  return link;
}

void EmbeddedRelay::LinkEnded(EmbeddedRelayLink& link) {
  auto it = allocations_.find(link.roomId());
  if (it == allocations_.end()) return;
  Allocation& a = it->second;
  // Comparing addresses makes sure that only the link now listed can end the room or free the
  // seat.
  if (link.isHost() && a.host == &link) {
    // The bookkeeping is finished before the room service is told, because its change may come
    // back through Changed and erase this allocation; `a` must not be used after that call.
    a.host = nullptr;
    link.ended = true;
    rooms_.HostLost(link.roomId());
  } else if (auto m = a.members.find(link.playerId()); m != a.members.end() && m->second == &link) {
    a.members.erase(m);
    link.ended = true;
    rooms_.MemberLost(link.roomId(), link.playerId());
  }
}

void EmbeddedRelay::Changed(const rooms::RoomChange& change) {
  auto it = allocations_.find(change.roomId);
  if (it == allocations_.end()) return;
  Allocation& a = it->second;
  if (change.kind == rooms::RoomChange::Kind::MemberLeft) {
    auto m = a.members.find(change.playerId);
    if (m == a.members.end()) return;
    EmbeddedRelayLink* link = m->second;
    a.members.erase(m);
    link->ended = true;
    // The host sees the member go; the member's own networking stops with its leave.
    link->inner().DisconnectPeer(net::kServerPeer);
    return;
  }
  // Every other kind of change closes the room. The allocation is taken out of the map before
  // links are dropped, so a call that comes back finds no room.
  Allocation gone = std::move(a);
  allocations_.erase(it);
  if (gone.host) gone.host->ended = true;
  for (auto& [player, link] : gone.members) {
    link->ended = true;
    gone.hub->Drop(link->inner(), kHostClosedReason);
  }
}

bool EmbeddedRelay::DropHost(const std::string& roomId, const std::string& reason) {
  auto it = allocations_.find(roomId);
  if (it == allocations_.end() || !it->second.host) return false;
  // Only the hub is cut; the link stays listed until its own End() reports the loss, which is the
  // path a real lost link takes. DropPlayer works the same way.
  it->second.hub->DropHost(reason);
  return true;
}

bool EmbeddedRelay::DropPlayer(const std::string& roomId, const std::string& playerId, const std::string& reason) {
  auto it = allocations_.find(roomId);
  if (it == allocations_.end()) return false;
  auto m = it->second.members.find(playerId);
  if (m == it->second.members.end()) return false;
  it->second.hub->Drop(m->second->inner(), reason);
  return true;
}

std::shared_ptr<net::LoopbackHub> EmbeddedRelay::Hub(const std::string& roomId) const {
  auto it = allocations_.find(roomId);
  return it == allocations_.end() ? nullptr : it->second.hub;
}

}  // namespace hummbox::server::embedded
