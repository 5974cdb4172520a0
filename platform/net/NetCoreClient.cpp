// NetCore on a client: losing the host, and one handler per message the host may send.
#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCoreImpl.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {

// Common end for a refusal, a kick, a malformed packet, a scene mismatch and a transport
// disconnect. The running_ test lets only the first of these through, so a Disconnected event that
// follows a handled Kick does nothing and the game gets a single event.
void NetCore::Impl::ClientLost(std::string reason) {
  if (!c.running_ || c.server_) return;
  c.lastDisconnectReason_ = std::move(reason);
  ClientId id = c.localId_;
  // Goes before the lists and flags are cleared, so code called by the despawn still finds the
  // members and IsRunning.
  DespawnEverything(true);
  c.connectedIds_.clear();
  c.peers_.clear();
  c.connected_ = false;
  c.running_ = false;
  c.shuttingDown_ = true;
  transport->BeginShutdown(true);
  c.ClientDisconnected.Invoke(id);
}

void NetCore::Impl::ClientReceive(std::span<const std::uint8_t> packet) {
  if (!c.running_) return;
  try {
    protocol::DecodeFrame(packet, [&](Msg type, std::span<const std::uint8_t> body) {
      // A handler such as OnRefuse can end the connection in the middle of a packet; the messages
      // behind it are then skipped.
      if (c.running_) ClientMessage(type, body);
    });
  } catch (const WireError& e) {
    log().Warning(std::string("Malformed message from the host: ") + e.what());
    if (Connection* conn = ServerConn()) transport->DisconnectPeer(conn->handle);
    ClientLost(std::string(ToString(Reason::Malformed)));
  }
}

// Built once, on the first call. Kinds without an entry stay null, which ClientMessage turns into
// a WireError. Refuse and Kick differ only in when the host sends them, so they share a handler.
auto NetCore::Impl::ClientHandlers() -> const std::array<ClientHandler, kMessageKinds>& {
  static const auto table = [] {
    std::array<ClientHandler, kMessageKinds> t{};
    t[static_cast<std::size_t>(Msg::Welcome)] = &Impl::OnWelcome;
    t[static_cast<std::size_t>(Msg::Refuse)] = &Impl::OnRefuse;
    t[static_cast<std::size_t>(Msg::Kick)] = &Impl::OnRefuse;
    t[static_cast<std::size_t>(Msg::PeerJoined)] = &Impl::OnPeerJoined;
    t[static_cast<std::size_t>(Msg::PeerLeft)] = &Impl::OnPeerLeft;
    t[static_cast<std::size_t>(Msg::LoadScene)] = &Impl::OnLoadScene;
    t[static_cast<std::size_t>(Msg::LoadDone)] = &Impl::OnLoadDone;
    t[static_cast<std::size_t>(Msg::Spawn)] = &Impl::ClientSpawn;
    t[static_cast<std::size_t>(Msg::Despawn)] = &Impl::OnDespawn;
    t[static_cast<std::size_t>(Msg::Change)] = &Impl::OnChange;
    t[static_cast<std::size_t>(Msg::ClientRpc)] = &Impl::OnClientRpc;
    t[static_cast<std::size_t>(Msg::Pong)] = &Impl::OnPong;
    return t;
  }();
  return table;
}

void NetCore::Impl::ClientMessage(Msg type, std::span<const std::uint8_t> body) {
  ByteReader r(body);
  ClientHandler handler = ClientHandlers()[static_cast<std::size_t>(type) % kMessageKinds];
  if (!handler) throw WireError("unexpected message from the host");
  (this->*handler)(r);
}

// Everything is read and checked before the first member changes, so a malformed welcome leaves no
// half-set state. The id list already contains this client, because the host adds it before
// writing the list.
void NetCore::Impl::OnWelcome(ByteReader& r) {
  if (c.connected_) throw WireError("second welcome");
  ClientId id = r.ReadVarU64();
  double t = r.ReadF64();
  std::size_t n = r.ReadLength();
  std::vector<ClientId> ids;
  for (std::size_t i = 0; i < n; ++i) ids.push_back(r.ReadVarU64());
  r.ExpectEnd();
  if (id == kHostClientId) throw WireError("client id 0");
  c.localId_ = id;
  c.connected_ = true;
  c.connectedIds_ = ids;
  c.peers_.clear();
  for (ClientId k : ids) c.peers_[k] = PeerInfo{k, {}};
  // First estimate, without the travel time: host time 100 received at local time 40 gives an
  // offset of 60. OnPong refines it, and nextPing = Now() makes the first ping due at once.
  clockOffset = t - Now();
  lastServerTime = 0;
  nextPing = Now();
}

void NetCore::Impl::OnRefuse(ByteReader& r) {
  std::string why = r.ReadString(protocol::kMaxNameBytes);
  ClientLost(why.empty() ? std::string(ToString(Reason::Kicked)) : why);
}

void NetCore::Impl::OnPeerJoined(ByteReader& r) {
  ClientId id = r.ReadVarU64();
  r.ExpectEnd();
  if (c.peers_.count(id)) throw WireError("peer joined twice");
  // Approve appends on the host in the same way, which keeps the join order equal on every peer.
  c.connectedIds_.push_back(id);
  c.peers_[id] = PeerInfo{id, {}};
  c.ClientConnected.Invoke(id);
}

void NetCore::Impl::OnPeerLeft(ByteReader& r) {
  ClientId id = r.ReadVarU64();
  r.ExpectEnd();
  // An unknown id is ignored; past this test, peers_[id] below cannot create an entry.
  if (!c.peers_.count(id)) return;
  std::erase(c.connectedIds_, id);
  if (NetObject* p = c.peers_[id].playerObject.Get()) DespawnLocal(*p, true, true);
  c.peers_.erase(id);
  c.ClientDisconnected.Invoke(id);
}

void NetCore::Impl::OnLoadScene(ByteReader& r) {
  std::string name = r.ReadString(protocol::kMaxNameBytes);
  auto mode = static_cast<LoadMode>(ReadEnum(r, 1));
  bool sync = r.ReadBool();
  std::uint64_t count = r.ReadVarU64();
  r.ExpectEnd();
  clientLoadScene = name;
  clientLoadMode = mode;
  // An empty name means there is no networked scene to load, so a count other than 0 contradicts
  // itself.
  if (name.empty()) {
    if (count != 0) throw WireError("scene objects without a scene");
    return;
  }
  if (!c.device_.scenes().IsInBuild(name)) return ClientLost(std::string(ToString(Reason::SceneMismatch)));
  networkLoad = true;
  c.device_.scenes().LoadSceneNow(name);
  networkLoad = false;
  c.scenes_.activeScene_ = name;
  sceneObjects = CollectSceneObjects();
  // Both peers must find the same number of networked objects in the scene: 12 on the host and 11
  // here end the connection.
  if (sceneObjects.size() != count) return ClientLost(std::string(ToString(Reason::SceneMismatch)));
  (void)sync;
}

// Comes after the scene and its spawns, so the objects exist when the events fire. With sync set
// it closes the first synchronization and raises ClientConnected for this client; otherwise it
// answers a later load with SceneLoaded.
void NetCore::Impl::OnLoadDone(ByteReader& r) {
  bool sync = r.ReadBool();
  r.ExpectEnd();
  Connection* conn = ServerConn();
  if (!conn) return;
  if (sync) {
    Queue(*conn, Msg::SyncDone, {});
    c.ClientConnected.Invoke(c.localId_);
  } else {
    ByteWriter w;
    w.WriteString(clientLoadScene);
    w.WriteU8(static_cast<std::uint8_t>(clientLoadMode));
    Queue(*conn, Msg::SceneLoaded, Span(w));
  }
  // running_ is tested again because a ClientConnected handler may have shut the layer down.
  if (!clientLoadScene.empty() && c.running_) c.scenes_.SceneLoaded.Invoke(c.localId_, clientLoadScene, clientLoadMode);
}

void NetCore::Impl::OnDespawn(ByteReader& r) {
  std::uint64_t id = r.ReadVarU64();
  bool destroy = r.ReadBool();
  r.ExpectEnd();
  auto it = spawned.find(id);
  if (it == spawned.end()) return;
  if (NetObject* o = it->second.Get()) DespawnLocal(*o, destroy, true);
}

void NetCore::Impl::OnChange(ByteReader& r) {
  auto a = ReadAddress(r, SlotKind::Value);
  // The object may have been despawned while the message was under way. Dropping the rest is
  // harmless to later messages, since each has its own body.
  if (!a.slot) return;
  RunHandler([&] { a.slot->ApplyChange(r); });
}

void NetCore::Impl::OnClientRpc(ByteReader& r) {
  auto a = ReadAddress(r, SlotKind::ClientRpc);
  if (!a.slot) return;
  RunHandler([&] { a.slot->Dispatch(r, kHostClientId); });
}

void NetCore::Impl::OnPong(ByteReader& r) {
  double t0 = r.ReadF64();
  double hostTime = r.ReadF64();
  r.ExpectEnd();
  double rtt = Now() - t0;
  if (rtt < 0) throw WireError("pong from the future");
  // A short round trip leaves less doubt about the halfway point, so slower pongs are ignored.
  // Ping sent at 10.0, pong handled at 10.2 with host time 55.0: rtt is 0.2 and the offset 55.0 +
  // 0.1 - 10.2 = 44.9.
  if (rtt <= bestRtt) {
    bestRtt = rtt;
    clockOffset = hostTime + rtt / 2 - Now();
  }
}

void NetCore::Impl::Ping() {
  if (Now() < nextPing) return;
  // Counted from now, not from the missed time, so a long frame causes one ping and no burst.
  nextPing = Now() + c.config_.clockPingSeconds;
  Connection* conn = ServerConn();
  if (!conn) return;
  ByteWriter w;
  w.WriteF64(Now());
  Queue(*conn, Msg::Ping, Span(w));
}

void NetCore::Impl::ClientEvent(TransportEvent& ev) {
  switch (ev.kind) {
    case TransportEvent::Kind::Connected: {
      // ServerConn takes the first entry, so the map must hold this connection alone.
      conns.clear();
      Connection& conn = conns.try_emplace(ev.peer, ev.peer, c.config_.clientBudget, Now()).first->second;
      ByteWriter w;
      w.WriteU16LE(c.config_.version);
      w.WriteU32LE(TemplateHash());
      Queue(conn, Msg::Hello, Span(w));
      // Sent at once, as the host closes connections that stay silent too long.
      Flush(conn);
      return;
    }
    case TransportEvent::Kind::Disconnected: {
      std::string why = ev.reason;
      // Without a reason from the transport, the state decides: a welcomed client timed out, one
      // never welcomed did not reach the host.
      if (why.empty())
        why = c.connected_ ? std::string(ToString(Reason::TimedOut)) : std::string(ToString(Reason::NoRelay));
      ClientLost(why);
      return;
    }
    case TransportEvent::Kind::Received:
      ClientReceive(ev.data);
      return;
  }
}

}  // namespace hummbox::net
