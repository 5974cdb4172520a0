/*
 * Forwards frames between a room's host and its members. Pump does the work: it takes transport
 * events, then the room service's changes, then ends the links that are late. A link starts
 * unadmitted; its Hello carries a token that the room service turns into a room, a player and a
 * role, and from then on its frames are handled by role. conns_ holds the links and allocations_
 * the rooms, and the two must change together. Changes from the service pass through a locked
 * inbox, so both maps are touched only from Pump.
 */
#include "server/relay/Relay.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/net/Wire.h"

namespace hummbox::server::relay {
namespace {

using sessions::RelayFrame;
using sessions::RelayFrameType;

constexpr const char* kRefused = "Could not connect to the relay.";
constexpr const char* kHostClosed = "The host closed the room.";
constexpr const char* kMalformed = "Malformed message.";
constexpr const char* kTimedOut = "Connection timed out.";
constexpr const char* kLeft = "Left the room.";
// What a frame adds to its payload at most.
constexpr std::size_t kFrameHeaderBytes = 16;

}  // namespace

// The three byte caps are ordered: message, then queue per connection, then queue in all. Were an
// outer cap smaller, one message of permitted size could overfill a queue by itself.
bool RelayConfig::Validate(std::string& error) const {
  if (maxConnections < 2 || maxConnections > 4096)
    error = "the relay takes 2 to 4096 connections";
  else if (!(helloSeconds > 0 && helloSeconds <= 60) || !(timeoutSeconds >= 1 && timeoutSeconds <= 300))
    error = "the relay's hello deadline must be 0 to 60 s and its time-out 1 to 300 s";
  else if (maxMessageBytes < 1024 || maxMessageBytes > 16 * 1024 * 1024 || maxQueuedBytes < maxMessageBytes ||
           maxTotalQueuedBytes < maxQueuedBytes)
    error = "the relay's message cap must be 1 KiB to 16 MiB, its queue cap per connection at least that, and its "
            "queue cap in all at least that again";
  else if (!(linkBytesPerSecond == 0 || linkBytesPerSecond >= 64 * 1024))
    error = "the relay's rate cap per connection must be 0 (none) or at least 64 KiB/s";
  else if (ioThreads > 64)
    error = "the relay takes 0 (one per core) to 64 I/O threads";
  else if (receiveBufferBytes < 64 * 1024 || receiveBufferBytes > 1024 * 1024 * 1024)
    error = "the relay's receive buffers must be 64 KiB to 1 GiB";
  else
    return true;
  return false;
}

Relay::Relay(rooms::RoomService& rooms, RelayConfig config) : rooms_(rooms), config_(std::move(config)) {
  // The callback captures the inbox and not the relay, so a change reported after the relay is
  // gone finds open false and is dropped. It only stores the change; Pump acts on it later.
  rooms_.OnChanged([inbox = inbox_](const rooms::RoomChange& change) {
    std::lock_guard lock(inbox->mutex);
    if (inbox->open) inbox->changes.push_back(change);
  });
}

Relay::~Relay() {
  std::lock_guard lock(inbox_->mutex);
  inbox_->open = false;
}

double Relay::Now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool Relay::Start(std::string& error) {
  if (!config_.Validate(error)) return false;
  net::EnetConfig ec;
  ec.address = config_.address;
  ec.port = config_.port;
  ec.maxClients = config_.maxConnections;
  ec.timeoutSeconds = config_.timeoutSeconds;
  ec.helloSeconds = config_.helloSeconds;
  // The cap is on the payload, so the packet gets room for the frame around it: a cap of 1024
  // bytes allows packets of 1040.
  ec.maxPacketBytes = config_.maxMessageBytes + kFrameHeaderBytes;
  ec.maxQueuedBytes = config_.maxQueuedBytes;
  ec.maxTotalQueuedBytes = config_.maxTotalQueuedBytes;
  ec.receiveBufferBytes = config_.receiveBufferBytes;
  ec.linkBytesPerSecond = config_.linkBytesPerSecond;
  // hardware_concurrency may return 0 when it cannot tell; the clamp makes that 1 thread, while 16
  // cores give 8.
  ec.ioThreads = config_.ioThreads ? config_.ioThreads
                                   : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
  ioThreads_ = ec.ioThreads;
  transport_ = std::make_unique<net::EnetTransport>(ec);
  if (!transport_->StartServer()) {
    error = "cannot listen on the relay port " + std::to_string(config_.port);
    transport_.reset();
    return false;
  }
  return true;
}

void Relay::Run() {
  while (!stop_) {
    Pump();
    // Forwarding waits for nothing but the next packet; the room service's changes and the
    // hello deadline are looked at within a millisecond.
    transport_->WaitForEvent(0.001);
  }
  if (transport_) transport_->BeginShutdown(false);
  for (int i = 0; i < 200 && transport_ && !transport_->ShutdownFinished(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void Relay::Pump() {
  if (!transport_) return;
  net::TransportEvent ev;
  // The cap of 4096 events keeps a steady stream of packets from holding back the room changes and
  // deadlines below.
  for (int n = 0; n < 4096 && transport_->Poll(ev); ++n) {
    switch (ev.kind) {
      case net::TransportEvent::Kind::Connected:
        conns_[ev.peer] = Conn{Now()};
        break;
      case net::TransportEvent::Kind::Received:
        OnReceived(ev.peer, ev.data, ev.lane);
        break;
      case net::TransportEvent::Kind::Disconnected:
        OnLost(ev.peer, ev.reason.empty() ? kTimedOut : ev.reason);
        break;
    }
  }
  std::vector<rooms::RoomChange> changes;
  {
    std::lock_guard lock(inbox_->mutex);
    changes.swap(inbox_->changes);
  }
  for (const auto& c : changes) {
    if (c.kind == rooms::RoomChange::Kind::Deleted)
      OnRoomDeleted(c.roomId);
    else
      OnMemberLeft(c.roomId, c.playerId);
  }
  double now = Now();
  // Collected first because End erases from conns_, which would break the loop over it. since is
  // the time of connecting, also for a member that waits for its host: with a deadline of 10 s,
  // one that connects at 100 and says hello at 104 is ended soon after 110.
  std::vector<net::PeerHandle> late;
  for (const auto& [peer, conn] : conns_)
    if ((!conn.admitted || conn.waiting) && now - conn.since > config_.helloSeconds) late.push_back(peer);
  for (auto peer : late) End(peer, conns_[peer].waiting ? kRefused : kTimedOut);
}

void Relay::Send(net::PeerHandle peer, const RelayFrame& frame) {
  transport_->Send(peer, EncodeRelayFrame(frame));
}

// The reason goes out as a Bye before the disconnect. Forget erases the entry, so a Conn reference
// the caller holds is dead afterwards: it must return or go on with copies.
void Relay::End(net::PeerHandle peer, const std::string& reason) {
  RelayFrame bye;
  bye.type = RelayFrameType::Bye;
  bye.reason = reason;
  Send(peer, bye);
  transport_->DisconnectPeer(peer);
  Forget(peer, reason);
}

// Drops the connection from the books and tells the room's other side why.
void Relay::Forget(net::PeerHandle peer, const std::string& reason) {
  auto it = conns_.find(peer);
  if (it == conns_.end()) return;
  // A copy, since the entry goes first: a later Disconnected event for this peer then finds
  // nothing, and the loss is not reported twice.
  Conn conn = it->second;
  conns_.erase(it);
  if (!conn.admitted) return;
  auto room = allocations_.find(conn.roomId);
  if (room == allocations_.end()) return;
  if (!conn.isHost && room->second.host) {
    RelayFrame left;
    left.type = RelayFrameType::Left;
    left.member = conn.member;
    left.reason = reason;
    Send(room->second.host, left);
  }
  if (conn.isHost && room->second.host == peer) {
    room->second.host = 0;
    rooms_.HostLost(conn.roomId);  // the deletion cuts the members off
  } else if (!conn.isHost && room->second.members.count(conn.member) && room->second.members[conn.member] == peer) {
    room->second.members.erase(conn.member);
    rooms_.MemberLost(conn.roomId, conn.playerId);
  }
}

void Relay::OnLost(net::PeerHandle peer, const std::string& reason) {
  Forget(peer, reason);
}

// Sorts frames by the sender's state: not admitted, host or member. A packet from a peer already
// forgotten is ignored, which covers what was still in the transport when its link was ended.
void Relay::OnReceived(net::PeerHandle peer, const std::vector<std::uint8_t>& data, net::Lane lane) {
  auto it = conns_.find(peer);
  if (it == conns_.end()) return;
  Conn& conn = it->second;
  RelayFrame frame;
  try {
    frame = sessions::DecodeRelayFrame(data);
  } catch (const net::WireError&) {
    return End(peer, kMalformed);
  }
  if (!conn.admitted) {
    if (frame.type != RelayFrameType::Hello) return End(peer, kRefused);
    return OnHello(peer, conn, frame);
  }
  if (conn.isHost) return OnHostFrame(conn, frame, lane);
  // A member may only talk to its host.
  if (frame.type != RelayFrameType::ToHost) return End(peer, kMalformed);
  if (conn.waiting) return;  // not welcomed yet: it has nobody to talk to
  auto room = allocations_.find(conn.roomId);
  if (room == allocations_.end() || !room->second.host) return;
  RelayFrame out;
  out.type = RelayFrameType::FromMember;
  out.member = conn.member;  // the stamp: who the relay knows this connection to be
  out.payload = std::move(frame.payload);
  // Queued for the host, these bytes are still this member's: a member that floods is ended
  // at its cap, and the host's link (and its room) is not.
  transport_->SendFor(room->second.host, EncodeRelayFrame(out), peer, lane);
}

// Admits a link or ends it. conn is filled in only once no refusal is left, because Forget reports
// a lost link to the service only when admitted is set.
void Relay::OnHello(net::PeerHandle peer, Conn& conn, const RelayFrame& hello) {
  std::optional<rooms::RelayAdmission> admission;
  try {
    admission = rooms_.Admit(hello.roomId, hello.token);
  } catch (const std::exception&) {
    // The directory could not be read: nobody is admitted on a guess.
  }
  if (!admission) return End(peer, kRefused);
  if (!admission->isHost && admission->roomLocked && !Present(admission->roomId, admission->playerId)) {
    // Its grant is older than the lock, and it was not in the room when the host locked it:
    // it stays out, and its seat is freed.
    End(peer, kRefused);
    try {
      rooms_.MemberLost(admission->roomId, admission->playerId);
    } catch (const std::exception&) {
      // The directory could not be written: the seat goes with the member's time-out instead.
    }
    return;
  }
  Allocation& room = allocations_[admission->roomId];
  // The second link is not admitted yet, so ending it leaves the first host and the room alone.
  if (admission->isHost && room.host) return End(peer, kRefused);  // one host link per room
  if (!admission->isHost) {
    for (auto [id, other] : room.members)  // copies: the entry is erased below
      if (conns_.count(other) && conns_[other].playerId == admission->playerId) {
        // The same player again: its older link goes quietly, its seat stays.
        room.members.erase(id);
        // Not through Forget, which would tell the service and the host that the player is lost.
        transport_->DisconnectPeer(other);
        conns_.erase(other);
        break;
      }
  }
  conn.admitted = true;
  transport_->Welcomed(peer);
  conn.roomId = admission->roomId;
  conn.playerId = admission->playerId;
  conn.isHost = admission->isHost;
  if (!conn.isHost) {
    if (room.host) return Seat(peer, conn, room);
    conn.waiting = true;
    room.waiting.push_back(peer);
    return;
  }
  // Set before the waiting members are seated, because Seat sends their Joined frames to
  // room.host. The host's own Welcome goes ahead of those.
  room.host = peer;
  RelayFrame welcome;
  welcome.type = RelayFrameType::Welcome;
  welcome.isHost = true;
  Send(peer, welcome);
  auto waiting = std::move(room.waiting);
  room.waiting.clear();
  // The list may still name links that have ended, since Forget does not take them out, so each is
  // looked up again.
  for (auto member : waiting)
    if (auto it = conns_.find(member); it != conns_.end() && it->second.waiting) Seat(member, it->second, room);
}

bool Relay::Present(const std::string& roomId, const std::string& playerId) const {
  auto room = allocations_.find(roomId);
  if (room == allocations_.end()) return false;
  auto here = [&](net::PeerHandle peer) {
    auto c = conns_.find(peer);
    return c != conns_.end() && c->second.playerId == playerId;
  };
  for (const auto& [id, peer] : room->second.members)
    if (here(peer)) return true;
  for (auto peer : room->second.waiting)
    if (here(peer)) return true;
  return false;
}

// Needs room.host to be set. Member numbers count up and are not handed out again within the
// allocation, so a host frame for a member who left cannot reach a newcomer: if the newest member,
// 2, leaves, the next one gets 3.
void Relay::Seat(net::PeerHandle peer, Conn& conn, Allocation& room) {
  conn.waiting = false;
  conn.member = room.nextMember++;
  room.members[conn.member] = peer;
  RelayFrame welcome;
  welcome.type = RelayFrameType::Welcome;
  Send(peer, welcome);
  RelayFrame joined;
  joined.type = RelayFrameType::Joined;
  joined.member = conn.member;
  Send(room.host, joined);
}

void Relay::OnHostFrame(Conn& conn, const RelayFrame& frame, net::Lane lane) {
  auto room = allocations_.find(conn.roomId);
  if (room == allocations_.end()) return;
  Allocation& a = room->second;
  if (frame.type == RelayFrameType::HostSend) {
    RelayFrame out;
    out.type = RelayFrameType::FromHost;
    out.payload = frame.payload;
    if (frame.member == sessions::kAllMembers) {
      // A member the host has not addressed yet has not been told who it is: nothing to all yet.
      auto bytes = EncodeRelayFrame(out);
      for (auto& [id, peer] : a.members)
        if (auto m = conns_.find(peer); m != conns_.end() && m->second.addressed)
          transport_->SendFor(peer, bytes, 0, lane);
    } else if (auto m = a.members.find(frame.member); m != a.members.end()) {
      // From here on the member also gets what the host sends to all: with members 1 and 2 and
      // only 1 addressed so far, a send to all reaches 1 alone.
      if (auto c = conns_.find(m->second); c != conns_.end()) c->second.addressed = true;
      transport_->SendFor(m->second, EncodeRelayFrame(out), 0, lane);
    }
    return;
  }
  if (frame.type == RelayFrameType::HostKick) {
    // A number that is no longer seated is ignored, as the member may have left while the kick was
    // on its way. After a kick the host gets a Left frame too, through Forget.
    auto m = a.members.find(frame.member);
    if (m != a.members.end()) End(m->second, frame.reason.empty() ? "Disconnected by host." : frame.reason);
    return;
  }
  // Anything else from a host is no host's word: the host is malformed, and its room ends.
  End(a.host, kMalformed);
}

void Relay::OnRoomDeleted(const std::string& roomId) {
  auto room = allocations_.find(roomId);
  if (room == allocations_.end()) return;
  // A copy, as the allocation is erased before the links are ended. With the links erased from
  // conns_ as well, their later Disconnected events do not reach the service for a room it has
  // already deleted.
  Allocation a = room->second;
  allocations_.erase(room);
  std::vector<net::PeerHandle> members = a.waiting;
  for (auto& [id, peer] : a.members) members.push_back(peer);
  RelayFrame bye;
  bye.type = RelayFrameType::Bye;
  bye.reason = kHostClosed;
  for (auto peer : members) {
    if (!conns_.erase(peer)) continue;  // nothing left to tell the service
    Send(peer, bye);
    transport_->DisconnectPeer(peer);
  }
  if (a.host && conns_.erase(a.host)) transport_->DisconnectPeer(a.host);
}

void Relay::OnMemberLeft(const std::string& roomId, const std::string& playerId) {
  auto room = allocations_.find(roomId);
  if (room == allocations_.end()) return;
  for (auto& [id, peer] : room->second.members) {
    if (!conns_.count(peer) || conns_[peer].playerId != playerId) continue;
    // Copied because id and peer refer into the entry erased next. The return below is needed too,
    // as the loop cannot go on from an erased entry.
    std::uint32_t member = id;
    net::PeerHandle link = peer;
    room->second.members.erase(id);
    conns_.erase(link);
    transport_->DisconnectPeer(link);
    if (room->second.host) {
      RelayFrame left;
      left.type = RelayFrameType::Left;
      left.member = member;
      left.reason = kLeft;
      Send(room->second.host, left);
    }
    return;
  }
}

}  // namespace hummbox::server::relay
