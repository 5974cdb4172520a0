// NetCore on the host: admission (hello, deadlines, refusals), removal of clients, and one
// handler per message a client may send, under each client's budget.
#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCoreImpl.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {
namespace {

// A client's warnings past this many in a second are counted, not logged.
constexpr int kWarningsPerSecond = 5;

}  // namespace

// Flushes before disconnecting so that the reason leaves ahead of the close. The entry stays in
// conns; the caller must erase it, and conn must not be used after that.
void NetCore::Impl::Refuse(Connection& conn, Msg type, std::string_view reason) {
  ByteWriter w;
  w.WriteString(reason);
  Queue(conn, type, Span(w));
  Flush(conn);
  transport->DisconnectPeer(conn.handle);
}

// Message order matters here: Welcome gives the client its id and members, LoadScene its scene,
// the Spawns its objects, and LoadDone tells it that all of them are in. The host's own event
// fires last, when everything is queued.
void NetCore::Impl::Approve(Connection& conn) {
  ClientId id = nextClientId++;
  conn.id = id;
  conn.approved = true;
  transport->Welcomed(conn.handle);
  // Added before the welcome is written, so the client finds itself in the list: the first client
  // gets id 1 and the list 0, 1.
  c.connectedIds_.push_back(id);
  c.peers_[id] = PeerInfo{id, {}};

  ByteWriter welcome;
  welcome.WriteVarU64(id);
  welcome.WriteF64(c.ServerTime());
  welcome.WriteVarU64(c.connectedIds_.size());
  for (ClientId k : c.connectedIds_) welcome.WriteVarU64(k);
  Queue(conn, Msg::Welcome, Span(welcome));
  ByteWriter joined;
  joined.WriteVarU64(id);
  // The new client is left out: it is in its own welcome list already, and a PeerJoined for itself
  // would count as malformed there.
  Broadcast(Msg::PeerJoined, Span(joined), id);

  // Synchronize: the networked scene, then every spawned object with its current values.
  ByteWriter load;
  load.WriteString(c.config_.sceneSync ? c.scenes_.activeScene_ : std::string());
  load.WriteU8(static_cast<std::uint8_t>(LoadMode::Single));
  load.WriteBool(true);
  load.WriteVarU64(c.scenes_.activeScene_.empty() ? 0 : sceneObjects.size());
  Queue(conn, Msg::LoadScene, Span(load));
  for (auto& [oid, h] : spawned)
    if (NetObject* o = h.Get()) {
      ByteWriter w;
      WriteSpawn(w, *o);
      Queue(conn, Msg::Spawn, Span(w));
    }
  ByteWriter done;
  done.WriteBool(true);
  Queue(conn, Msg::LoadDone, Span(done));
  c.ClientConnected.Invoke(id);
}

// Does nothing for an unknown handle, so the transport's Disconnected event after a kick is
// harmless. The connection is erased first, which keeps the broadcasts below from going to the
// client that left. One that was never approved is in no list and ends without an event.
void NetCore::Impl::RemoveClient(PeerHandle handle) {
  auto it = conns.find(handle);
  if (it == conns.end()) return;
  bool approved = it->second.approved;
  ClientId id = it->second.id;
  conns.erase(it);
  if (!approved) return;
  std::erase(c.connectedIds_, id);
  // Iterates over a copy because despawning takes entries out of spawned. Objects with a
  // sceneIndex_ of 0 or more belong to the scene and are not despawned with their owner.
  auto all = spawned;
  for (auto& [oid, h] : all)
    if (NetObject* o = h.Get(); o && o->owner_ == id && o->sceneIndex_ < 0) HostDespawn(*o, true, true);
  c.peers_.erase(id);
  ByteWriter left;
  left.WriteVarU64(id);
  Broadcast(Msg::PeerLeft, Span(left));
  c.ClientDisconnected.Invoke(id);
}

// Works with the handle and looks the connection up again for each message, since a handler may
// erase it. An exception leaves DecodeFrame, so the messages after a bad one are not handled.
void NetCore::Impl::HostReceive(PeerHandle handle, std::span<const std::uint8_t> packet) {
  auto it = conns.find(handle);
  if (it == conns.end()) return;
  if (packet.size() > protocol::kMaxFrameBytes) return DropMalformed(handle, ToString(Reason::MessageLimit));
  try {
    protocol::DecodeFrame(packet, [&](Msg type, std::span<const std::uint8_t> body) {
      auto cur = conns.find(handle);
      if (cur == conns.end()) return;  // an earlier message ended the connection
      ++frameMessages;
      // Charged before the handler runs, so the message that breaks the budget has no effect. A
      // body of 98 bytes costs 100.
      if (!cur->second.budget.Spend(Now(), body.size() + 2)) throw OverBudget();
      HostMessage(cur->second, type, body);
    });
  } catch (const OverBudget&) {
    DropMalformed(handle, ToString(Reason::MessageLimit), "over its message budget");
  } catch (const WireError& e) {
    DropMalformed(handle, ToString(Reason::Malformed), e.what());
  }
}

// ConnOf is asked only on the host and for a remote sender; an id without an approved connection
// falls back to the plain log.
void NetCore::WarnAbout(ClientId sender, const std::string& text) {
  if (Connection* conn = IsServer() && sender != kHostClientId ? impl_->ConnOf(sender) : nullptr)
    impl_->Warn(*conn, text);
  else
    device_.log().Warning(text);
}

// Counts per whole second of Now(). With 8 warnings in second 12, five are logged, and the first
// warning of a later second is preceded by a line about the other 3.
void NetCore::Impl::Warn(Connection& conn, const std::string& text) {
  double second = std::floor(Now());
  if (second != conn.warningSecond) {
    if (conn.warnings > kWarningsPerSecond)
      log().Warning(engine::text::Format("{0} more warnings about client {1} were not logged.",
                                         conn.warnings - kWarningsPerSecond, conn.id));
    conn.warningSecond = second;
    conn.warnings = 0;
  }
  if (++conn.warnings <= kWarningsPerSecond) log().Warning(text);
}

void NetCore::Impl::DropMalformed(PeerHandle handle, std::string_view why, std::string_view detail) {
  auto it = conns.find(handle);
  if (it == conns.end()) return;
  log().Warning(engine::text::Format("Disconnecting client {0}: {1} ({2})", it->second.id, why, detail));
  Refuse(it->second, Msg::Kick, why);
  // Must follow Refuse, which still needs the connection to send the reason.
  RemoveClient(handle);
}

// Hello has no entry because HostMessage handles it before approval; null entries are rejected
// there.
auto NetCore::Impl::HostHandlers() -> const std::array<HostHandler, kMessageKinds>& {
  static const auto table = [] {
    std::array<HostHandler, kMessageKinds> t{};
    t[static_cast<std::size_t>(Msg::ServerRpc)] = &Impl::OnServerRpc;
    t[static_cast<std::size_t>(Msg::SceneLoaded)] = &Impl::OnSceneLoaded;
    t[static_cast<std::size_t>(Msg::SyncDone)] = &Impl::OnSyncDone;
    t[static_cast<std::size_t>(Msg::Ping)] = &Impl::OnPing;
    return t;
  }();
  return table;
}

void NetCore::Impl::HostMessage(Connection& conn, Msg type, std::span<const std::uint8_t> body) {
  ByteReader r(body);
  // Until approval Hello is the only message accepted, and after it Hello is an error, so a client
  // cannot be approved twice.
  if (!conn.approved) {
    if (type != Msg::Hello) throw WireError("message before hello");
    return OnHello(conn, r);
  }
  HostHandler handler = HostHandlers()[static_cast<std::size_t>(type) % kMessageKinds];
  if (!handler || type == Msg::Hello) throw WireError("unexpected message from a client");
  (this->*handler)(conn, r);
}

void NetCore::Impl::OnHello(Connection& conn, ByteReader& r) {
  std::uint16_t version = r.ReadU16LE();
  std::uint32_t hash = r.ReadU32LE();
  r.ExpectEnd();
  if (version != c.config_.version) {
    log().Warning(
        engine::text::Format("Refused a client with protocol version {0} (ours is {1}).", version, c.config_.version));
    // The handle is copied because erasing destroys conn. A plain erase is enough: the client was
    // never approved, so there are no lists, objects or events to undo.
    PeerHandle h = conn.handle;
    Refuse(conn, Msg::Refuse, ToString(Reason::VersionMismatch));
    conns.erase(h);
    return;
  }
  if (hash != TemplateHash()) {
    PeerHandle h = conn.handle;
    Refuse(conn, Msg::Refuse, ToString(Reason::TemplateMismatch));
    conns.erase(h);
    return;
  }
  Approve(conn);
}

void NetCore::Impl::OnServerRpc(Connection& conn, ByteReader& r) {
  Address a = ReadAddress(r, SlotKind::ServerRpc);
  if (!a.slot) return;
  // Ownership is judged by the host's own owner_ and the connection's id, not by anything in the
  // message. A mismatch only drops the call, as ownership may have changed while it was under way.
  if (a.slot->RequiresOwnership() && a.object->owner_ != conn.id) {
    Warn(conn, engine::text::Format("Dropped an owner-only message from client {0} on '{1}', owned by {2}.", conn.id,
                                    a.object->gameObject().name(), a.object->owner_));
    return;
  }
  ClientId sender = conn.id;
  RunHandler([&] { a.slot->Dispatch(r, sender); });
}

void NetCore::Impl::OnSceneLoaded(Connection& conn, ByteReader& r) {
  std::string name = r.ReadString(protocol::kMaxNameBytes);
  auto mode = static_cast<LoadMode>(ReadEnum(r, 1));
  r.ExpectEnd();
  c.scenes_.SceneLoaded.Invoke(conn.id, name, mode);
}

void NetCore::Impl::OnSyncDone(Connection& conn, ByteReader& r) {
  r.ExpectEnd();
  c.scenes_.PeerSynced.Invoke(conn.id);
}

// Returns the client's time unchanged, so the client measures the round trip on its own clock
// alone. lastPong starts far in the past, which lets the first ping through.
void NetCore::Impl::OnPing(Connection& conn, ByteReader& r) {
  double t = r.ReadF64();
  r.ExpectEnd();
  // Pings beyond what a clock needs go unanswered: answering every one is an amplifier.
  if (Now() - conn.lastPong < c.config_.pingAnswerSeconds) return;
  conn.lastPong = Now();
  ByteWriter w;
  w.WriteF64(t);
  w.WriteF64(c.ServerTime());
  Queue(conn, Msg::Pong, Span(w));
}

void NetCore::Impl::CloseSilentConnections() {
  // Collected first, because erasing inside the loop over conns would invalidate its iterator.
  std::vector<PeerHandle> late;
  for (auto& [h, conn] : conns)
    if (!conn.approved && Now() - conn.since > c.config_.helloSeconds) late.push_back(h);
  for (PeerHandle h : late) {
    Refuse(conns.at(h), Msg::Refuse, ToString(Reason::NoHello));
    conns.erase(h);
  }
}

void NetCore::Impl::HostEvent(TransportEvent& ev) {
  switch (ev.kind) {
    case TransportEvent::Kind::Connected: {
      // kServerPeer stands for the host's own transport, not for a client, so it gets no
      // connection entry.
      if (ev.peer == kServerPeer) return;
      auto pending = std::count_if(conns.begin(), conns.end(), [](auto& e) { return !e.second.approved; });
      // Only connections still waiting for approval count: with a limit of 8 and 8 waiting, the
      // ninth is closed, however many clients are playing.
      if (static_cast<std::size_t>(pending) >= c.config_.maxPendingClients) {
        transport->DisconnectPeer(ev.peer);  // costs us nothing more
        return;
      }
      // Replaces an entry left under the same handle, so budget, approval and hello deadline start
      // afresh.
      conns.insert_or_assign(ev.peer, Connection(ev.peer, c.config_.clientBudget, Now()));
      return;
    }
    case TransportEvent::Kind::Disconnected:
      if (ev.peer == kServerPeer) {
        std::string why = ev.reason.empty() ? std::string(ToString(Reason::NoRelay)) : ev.reason;
        log().Error("The host's network transport failed: " + why);
        c.lastDisconnectReason_ = why;
        // Queued messages are dropped because the transport that would carry them has failed. The
        // reason is stored before this, and the event fires after it, so handlers see both.
        c.Shutdown(true);
        c.TransportFailure.Invoke(why);
        return;
      }
      RemoveClient(ev.peer);
      return;
    case TransportEvent::Kind::Received:
      HostReceive(ev.peer, ev.data);
      return;
  }
}

}  // namespace hummbox::net
