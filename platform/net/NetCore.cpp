#include "platform/net/NetCore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/engine/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetObject.h"
#include "platform/net/Protocol.h"

namespace hummbox::net {

using protocol::Msg;

namespace {

std::span<const std::uint8_t> Span(const ByteWriter& w) {
  return w.data();
}

// A peer's warnings past this many in a second are counted, not logged.
constexpr int kWarningsPerSecond = 5;

// One transport connection: on the host one per client, on a client the one to its host.
struct Connection {
  Connection(PeerHandle h, const BudgetLimits& limits, double now) : handle(h), since(now), budget(limits, now) {}
  PeerHandle handle = kServerPeer;
  ClientId id = 0;
  bool approved = false;
  ByteWriter frame;  // messages waiting to go out as one packet
  double since = 0;  // when the transport connected it
  PeerBudget budget;
  double lastPong = -1e9;
  double warningSecond = -1;  // the second whose warnings are being counted
  int warnings = 0;
};

}  // namespace

struct NetCore::Impl {
  explicit Impl(NetCore& core) : c(core) {}

  NetCore& c;
  std::shared_ptr<Transport> transport;
  engine::Device::HookId networkHook = 0, flushHook = 0;
  engine::SubscriptionId unloadSub = 0;
  std::map<PeerHandle, Connection> conns;
  ClientId nextClientId = 1;
  std::uint64_t nextObjectId = 1;
  std::map<std::uint64_t, engine::Handle<NetObject>> spawned;  // id order is spawn order
  std::vector<engine::Handle<NetObject>> sceneObjects;         // of the networked scene in force
  bool networkLoad = false;                                    // the scene going away is replaced by a networked load
  // Client: the load the host asked for, reported when its spawns are in.
  std::string clientLoadScene;
  LoadMode clientLoadMode = LoadMode::Single;
  // Client clock: host time = local real time + offset.
  double clockOffset = 0;
  double bestRtt = std::numeric_limits<double>::infinity();
  double nextPing = 0;
  mutable double lastServerTime = 0;
  // Host: what this frame has handled so far.
  std::size_t frameMessages = 0, frameBytes = 0;

  engine::Log& log() { return c.device_.log(); }
  double Now() const { return c.device_.time().unscaledTime(); }

  // Sending ---------------------------------------------------------------------------------
  void Flush(Connection& conn) {
    if (conn.frame.size() == 0 || !transport) return;
    transport->Send(conn.handle, conn.frame.Take());
  }
  void FlushAll() {
    for (auto& [h, conn] : conns) Flush(conn);
  }
  void Queue(Connection& conn, Msg type, std::span<const std::uint8_t> body) {
    // Small messages share a packet; a large one leaves alone right away, keeping the order.
    if (conn.frame.size() > 0 && conn.frame.size() + body.size() + 16 > protocol::kBatchBytes) Flush(conn);
    protocol::AppendMessage(conn.frame, type, body);
    if (conn.frame.size() >= protocol::kBatchBytes) Flush(conn);
  }
  void Broadcast(Msg type, std::span<const std::uint8_t> body, ClientId except = kHostClientId) {
    for (auto& [h, conn] : conns)
      if (conn.approved && conn.id != except) Queue(conn, type, body);
  }
  Connection* ServerConn() { return conns.empty() ? nullptr : &conns.begin()->second; }
  Connection* ConnOf(ClientId id) {
    for (auto& [h, conn] : conns)
      if (conn.approved && conn.id == id) return &conn;
    return nullptr;
  }

  // Objects ---------------------------------------------------------------------------------
  static void WriteAddress(ByteWriter& w, NetObject& o, const NetBehaviour& b, const NetSlot& slot) {
    w.WriteVarU64(o.id_);
    w.WriteVarU64(b.behaviourIndex_);
    w.WriteVarU64(slot.index());
  }

  void WriteSpawn(ByteWriter& w, NetObject& o) {
    w.WriteVarU64(o.id_);
    w.WriteVarU64(o.owner_);
    std::uint8_t flags = (o.isPlayer_ ? protocol::kPlayer : 0) |
                         (o.destroyWithScene_ ? protocol::kDestroyWithScene : 0) |
                         (o.sceneIndex_ >= 0 ? protocol::kScenePlaced : 0);
    w.WriteU8(flags);
    if (o.sceneIndex_ >= 0) {
      w.WriteVarU64(static_cast<std::uint64_t>(o.sceneIndex_));
    } else {
      w.WriteString(o.templateName_);
      auto& t = o.gameObject().transform();
      engine::Vec3 p = t.position();
      engine::Quat q = t.rotation();
      for (float f : {p.x, p.y, p.z, q.x, q.y, q.z, q.w}) w.WriteF32(f);
    }
    auto& behaviours = o.Behaviours();
    w.WriteVarU64(behaviours.size());
    for (NetBehaviour* b : behaviours) {
      w.WriteVarU64(b->slots_.size());
      for (NetSlot* s : b->slots_) {
        if (s->kind() != SlotKind::Value && s->kind() != SlotKind::List) continue;
        ByteWriter state;
        s->WriteState(state);
        w.WriteVarU64(state.size());
        w.WriteRaw(state.data());
      }
    }
  }

  void CallSpawned(NetObject& o) {
    engine::Handle<NetObject> keep(&o);
    for (NetBehaviour* b : std::vector<NetBehaviour*>(o.Behaviours())) {
      if (!keep || !o.spawned_) return;
      try {
        b->OnSpawned();
      } catch (const std::exception& e) {
        log().Exception(e);
      }
    }
  }

  // Takes `o` out of the spawned set here, with OnDespawned on each behaviour, then destroys it
  // (now or at the end of the frame) when asked.
  void DespawnLocal(NetObject& o, bool destroy, bool immediate) {
    if (!o.spawned_) return;
    o.spawned_ = false;
    spawned.erase(o.id_);
    if (o.isPlayer_)
      if (PeerInfo* p = c.Peer(o.owner_); p && p->playerObject.Get() == &o) p->playerObject.Reset();
    engine::Handle<NetObject> keep(&o);
    for (NetBehaviour* b : std::vector<NetBehaviour*>(o.Behaviours())) {
      try {
        b->OnDespawned();
      } catch (const std::exception& e) {
        log().Exception(e);
      }
      if (!keep) return;
    }
    if (!destroy || o.gameObject().isDestroying()) return;
    if (immediate)
      c.device_.DestroyImmediate(&o.gameObject());
    else
      c.device_.Destroy(&o.gameObject());
  }

  void DespawnEverything(bool immediate) {
    auto all = spawned;
    for (auto& [id, h] : all)
      if (NetObject* o = h.Get()) DespawnLocal(*o, !o->IsSceneObject(), immediate);
    spawned.clear();
  }

  // Host: gives `o` an id and tells every client.
  bool HostSpawn(NetObject& o, ClientId owner, bool asPlayer, bool destroyWithScene) {
    if (!c.IsServer()) {
      log().Error("Only the host can spawn networked objects: '" + o.gameObject().name() + "'.");
      return false;
    }
    if (o.spawned_) {
      log().Error("'" + o.gameObject().name() + "' is spawned already.");
      return false;
    }
    if (owner != kHostClientId && !c.Peer(owner)) {
      log().Error(engine::text::Format("Cannot spawn '{0}' for client {1}: it is not connected.", o.gameObject().name(),
                                       owner));
      return false;
    }
    if (o.sceneIndex_ < 0) {
      bool known = std::any_of(c.config_.templates.begin(), c.config_.templates.end(),
                               [&](const engine::Prefab& p) { return p.name == o.templateName_; });
      if (!known) {
        log().Error("Cannot spawn '" + o.gameObject().name() + "': its template '" + o.templateName_ +
                    "' is not in the networked template list.");
        return false;
      }
      if (!destroyWithScene) c.device_.DontDestroyOnLoad(&o.gameObject());
    }
    o.id_ = nextObjectId++;
    o.owner_ = owner;
    o.isPlayer_ = asPlayer;
    o.destroyWithScene_ = destroyWithScene;
    o.spawned_ = true;
    spawned[o.id_] = engine::Handle<NetObject>(&o);
    if (asPlayer) c.Peer(owner)->playerObject = engine::Handle<NetObject>(&o);
    ByteWriter w;
    WriteSpawn(w, o);
    Broadcast(Msg::Spawn, Span(w));
    CallSpawned(o);
    return true;
  }

  void HostDespawn(NetObject& o, bool destroy, bool immediate) {
    if (!o.spawned_) return;
    ByteWriter w;
    w.WriteVarU64(o.id_);
    w.WriteBool(destroy);
    Broadcast(Msg::Despawn, Span(w));
    DespawnLocal(o, destroy, immediate);
  }

  std::vector<engine::Handle<NetObject>> CollectSceneObjects() {
    std::vector<engine::Handle<NetObject>> out;
    int i = 0;
    for (auto& root : c.device_.scenes().ActiveScene().roots())
      for (NetObject* o : root->GetComponentsInChildren<NetObject>(true)) {
        o->sceneIndex_ = i++;
        out.emplace_back(o);
      }
    return out;
  }

  void OnSceneUnloading() {
    if (!c.running_) return;
    auto* active = &c.device_.scenes().ActiveScene();
    auto all = spawned;
    for (auto& [id, h] : all) {
      NetObject* o = h.Get();
      if (!o || o->gameObject().scene() != active) continue;
      // A local scene change on the host takes the objects away from everyone; a networked
      // load does that on each peer by itself.
      if (c.server_ && !networkLoad)
        HostDespawn(*o, false, false);
      else
        DespawnLocal(*o, false, false);
    }
    sceneObjects.clear();
  }

  // Host: loading -------------------------------------------------------------------------------
  void RunPendingLoad() {
    SceneSync& s = c.scenes_;
    if (s.pendingScene_.empty()) return;
    std::string name = std::exchange(s.pendingScene_, {});
    LoadMode mode = s.pendingMode_;
    networkLoad = true;
    bool ok = false;
    try {
      ok = c.device_.scenes().LoadSceneNow(name);
    } catch (...) {
      networkLoad = false;
      throw;
    }
    networkLoad = false;
    if (!ok) return;
    s.activeScene_ = name;
    sceneObjects = CollectSceneObjects();
    ByteWriter w;
    w.WriteString(name);
    w.WriteU8(static_cast<std::uint8_t>(mode));
    w.WriteBool(false);
    w.WriteVarU64(sceneObjects.size());
    Broadcast(Msg::LoadScene, Span(w));
    if (!s.hooks.skipSceneObjects)
      for (auto& h : std::vector<engine::Handle<NetObject>>(sceneObjects))
        if (NetObject* o = h.Get(); o && c.running_) HostSpawn(*o, kHostClientId, false, true);
    if (!c.running_) return;
    ByteWriter done;
    done.WriteBool(false);
    Broadcast(Msg::LoadDone, Span(done));
    s.SceneLoaded.Invoke(kHostClientId, name, mode);
  }

  // Host: connections ---------------------------------------------------------------------------
  void Refuse(Connection& conn, Msg type, std::string_view reason) {
    ByteWriter w;
    w.WriteString(reason);
    Queue(conn, type, Span(w));
    Flush(conn);
    transport->DisconnectPeer(conn.handle);
  }

  void Approve(Connection& conn) {
    ClientId id = nextClientId++;
    conn.id = id;
    conn.approved = true;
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

  // Order: out of the list, player object despawned, then the notification.
  void RemoveClient(PeerHandle handle) {
    auto it = conns.find(handle);
    if (it == conns.end()) return;
    bool approved = it->second.approved;
    ClientId id = it->second.id;
    conns.erase(it);
    if (!approved) return;
    std::erase(c.connectedIds_, id);
    auto all = spawned;
    for (auto& [oid, h] : all)
      if (NetObject* o = h.Get(); o && o->owner_ == id && o->sceneIndex_ < 0) HostDespawn(*o, true, true);
    c.peers_.erase(id);
    ByteWriter left;
    left.WriteVarU64(id);
    Broadcast(Msg::PeerLeft, Span(left));
    c.ClientDisconnected.Invoke(id);
  }

  void HostReceive(PeerHandle handle, std::span<const std::uint8_t> packet) {
    auto it = conns.find(handle);
    if (it == conns.end()) return;
    if (packet.size() > protocol::kMaxFrameBytes) return DropMalformed(handle, ToString(Reason::MessageLimit));
    try {
      protocol::DecodeFrame(packet, [&](Msg type, std::span<const std::uint8_t> body) {
        auto cur = conns.find(handle);
        if (cur == conns.end()) return;  // an earlier message ended the connection
        ++frameMessages;
        if (!cur->second.budget.Spend(Now(), body.size() + 2)) throw OverBudget();
        HostMessage(cur->second, type, body);
      });
    } catch (const OverBudget&) {
      DropMalformed(handle, ToString(Reason::MessageLimit), "over its message budget");
    } catch (const WireError& e) {
      DropMalformed(handle, ToString(Reason::Malformed), e.what());
    }
  }

  struct OverBudget {};

  // A warning about what a client sent, at most a few a second per client.
  void Warn(Connection& conn, const std::string& text) {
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

  void DropMalformed(PeerHandle handle, std::string_view why, std::string_view detail = {}) {
    auto it = conns.find(handle);
    if (it == conns.end()) return;
    log().Warning(engine::text::Format("Disconnecting client {0}: {1} ({2})", it->second.id, why, detail));
    Refuse(it->second, Msg::Kick, why);
    RemoveClient(handle);
  }

  using HostHandler = void (Impl::*)(Connection&, ByteReader&);
  using ClientHandler = void (Impl::*)(ByteReader&);
  static constexpr std::size_t kMessageKinds = 32;  // message types are below this

  // What an approved client may send, by type; the rest is malformed from a client.
  static const std::array<HostHandler, kMessageKinds>& HostHandlers() {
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

  void HostMessage(Connection& conn, Msg type, std::span<const std::uint8_t> body) {
    ByteReader r(body);
    if (!conn.approved) {
      if (type != Msg::Hello) throw WireError("message before hello");
      return OnHello(conn, r);
    }
    HostHandler handler = HostHandlers()[static_cast<std::size_t>(type) % kMessageKinds];
    if (!handler || type == Msg::Hello) throw WireError("unexpected message from a client");
    (this->*handler)(conn, r);
  }

  void OnHello(Connection& conn, ByteReader& r) {
    std::uint16_t version = r.ReadU16LE();
    std::uint32_t hash = r.ReadU32LE();
    r.ExpectEnd();
    if (version != c.config_.version) {
      log().Warning(engine::text::Format("Refused a client with protocol version {0} (ours is {1}).", version,
                                         c.config_.version));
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

  void OnServerRpc(Connection& conn, ByteReader& r) {
    Address a = ReadAddress(r, SlotKind::ServerRpc);
    if (!a.slot) return;
    if (a.slot->RequiresOwnership() && a.object->owner_ != conn.id) {
      Warn(conn, engine::text::Format("Dropped an owner-only message from client {0} on '{1}', owned by {2}.", conn.id,
                                      a.object->gameObject().name(), a.object->owner_));
      return;
    }
    ClientId sender = conn.id;
    RunHandler([&] { a.slot->Dispatch(r, sender); });
  }

  void OnSceneLoaded(Connection& conn, ByteReader& r) {
    std::string name = r.ReadString(protocol::kMaxNameBytes);
    auto mode = static_cast<LoadMode>(ReadEnum(r, 1));
    r.ExpectEnd();
    c.scenes_.SceneLoaded.Invoke(conn.id, name, mode);
  }

  void OnSyncDone(Connection& conn, ByteReader& r) {
    r.ExpectEnd();
    c.scenes_.PeerSynced.Invoke(conn.id);
  }

  void OnPing(Connection& conn, ByteReader& r) {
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

  static std::uint8_t ReadEnum(ByteReader& r, std::uint8_t max) {
    std::uint8_t v = r.ReadU8();
    if (v > max) throw WireError("enum out of range");
    return v;
  }

  // Runs a game handler: a WireError (bad arguments) goes up to drop the sender; any other
  // failure is the game's own and is logged.
  template <class F>
  void RunHandler(F&& f) {
    try {
      f();
    } catch (const WireError&) {
      throw;
    } catch (const std::exception& e) {
      log().Exception(e);
    }
  }

  struct Address {
    NetObject* object = nullptr;
    NetBehaviour* behaviour = nullptr;
    NetSlot* slot = nullptr;
  };
  // An object that is no longer spawned (a message crossing a despawn) gives no slot; indices
  // that do not exist on the object are malformed.
  Address ReadAddress(ByteReader& r, SlotKind kind) {
    std::uint64_t id = r.ReadVarU64();
    std::uint64_t bi = r.ReadVarU64();
    std::uint64_t si = r.ReadVarU64();
    auto it = spawned.find(id);
    NetObject* o = it == spawned.end() ? nullptr : it->second.Get();
    if (!o) return {};
    auto& behaviours = o->Behaviours();
    if (bi >= behaviours.size()) throw WireError("no such behaviour");
    NetBehaviour* b = behaviours[bi];
    if (si >= b->slots_.size()) throw WireError("no such slot");
    NetSlot* s = b->slots_[si];
    bool fits = s->kind() == kind || (kind == SlotKind::Value && s->kind() == SlotKind::List);
    if (!fits) throw WireError("wrong slot kind");
    return {o, b, s};
  }

  std::uint32_t TemplateHash() const {
    std::vector<std::string_view> names;
    for (auto& t : c.config_.templates) names.push_back(t.name);
    return protocol::TemplateHash(names);
  }

  // Client ----------------------------------------------------------------------------------
  void ClientLost(std::string reason) {
    if (!c.running_ || c.server_) return;
    c.lastDisconnectReason_ = std::move(reason);
    ClientId id = c.localId_;
    DespawnEverything(true);
    c.connectedIds_.clear();
    c.peers_.clear();
    c.connected_ = false;
    c.running_ = false;
    c.shuttingDown_ = true;
    transport->BeginShutdown(true);
    c.ClientDisconnected.Invoke(id);
  }

  void ClientReceive(std::span<const std::uint8_t> packet) {
    if (!c.running_) return;
    try {
      protocol::DecodeFrame(packet, [&](Msg type, std::span<const std::uint8_t> body) {
        if (c.running_) ClientMessage(type, body);
      });
    } catch (const WireError& e) {
      log().Warning(std::string("Malformed message from the host: ") + e.what());
      if (Connection* conn = ServerConn()) transport->DisconnectPeer(conn->handle);
      ClientLost(std::string(ToString(Reason::Malformed)));
    }
  }

  // What the host may send, by type; the rest is malformed from the host.
  static const std::array<ClientHandler, kMessageKinds>& ClientHandlers() {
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

  void ClientMessage(Msg type, std::span<const std::uint8_t> body) {
    ByteReader r(body);
    ClientHandler handler = ClientHandlers()[static_cast<std::size_t>(type) % kMessageKinds];
    if (!handler) throw WireError("unexpected message from the host");
    (this->*handler)(r);
  }

  void OnWelcome(ByteReader& r) {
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
    clockOffset = t - Now();
    lastServerTime = 0;
    nextPing = Now();
  }

  void OnRefuse(ByteReader& r) {
    std::string why = r.ReadString(protocol::kMaxNameBytes);
    ClientLost(why.empty() ? std::string(ToString(Reason::Kicked)) : why);
  }

  void OnPeerJoined(ByteReader& r) {
    ClientId id = r.ReadVarU64();
    r.ExpectEnd();
    if (c.peers_.count(id)) throw WireError("peer joined twice");
    c.connectedIds_.push_back(id);
    c.peers_[id] = PeerInfo{id, {}};
    c.ClientConnected.Invoke(id);
  }

  void OnPeerLeft(ByteReader& r) {
    ClientId id = r.ReadVarU64();
    r.ExpectEnd();
    if (!c.peers_.count(id)) return;
    std::erase(c.connectedIds_, id);
    if (NetObject* p = c.peers_[id].playerObject.Get()) DespawnLocal(*p, true, true);
    c.peers_.erase(id);
    c.ClientDisconnected.Invoke(id);
  }

  void OnLoadScene(ByteReader& r) {
    std::string name = r.ReadString(protocol::kMaxNameBytes);
    auto mode = static_cast<LoadMode>(ReadEnum(r, 1));
    bool sync = r.ReadBool();
    std::uint64_t count = r.ReadVarU64();
    r.ExpectEnd();
    clientLoadScene = name;
    clientLoadMode = mode;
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
    if (sceneObjects.size() != count) return ClientLost(std::string(ToString(Reason::SceneMismatch)));
    (void)sync;
  }

  void OnLoadDone(ByteReader& r) {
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
    if (!clientLoadScene.empty() && c.running_)
      c.scenes_.SceneLoaded.Invoke(c.localId_, clientLoadScene, clientLoadMode);
  }

  void OnDespawn(ByteReader& r) {
    std::uint64_t id = r.ReadVarU64();
    bool destroy = r.ReadBool();
    r.ExpectEnd();
    auto it = spawned.find(id);
    if (it == spawned.end()) return;
    if (NetObject* o = it->second.Get()) DespawnLocal(*o, destroy, true);
  }

  void OnChange(ByteReader& r) {
    auto a = ReadAddress(r, SlotKind::Value);
    if (!a.slot) return;
    RunHandler([&] { a.slot->ApplyChange(r); });
  }

  void OnClientRpc(ByteReader& r) {
    auto a = ReadAddress(r, SlotKind::ClientRpc);
    if (!a.slot) return;
    RunHandler([&] { a.slot->Dispatch(r, kHostClientId); });
  }

  void OnPong(ByteReader& r) {
    double t0 = r.ReadF64();
    double hostTime = r.ReadF64();
    r.ExpectEnd();
    double rtt = Now() - t0;
    if (rtt < 0) throw WireError("pong from the future");
    if (rtt <= bestRtt) {
      bestRtt = rtt;
      clockOffset = hostTime + rtt / 2 - Now();
    }
  }

  void ClientSpawn(ByteReader& r) {
    std::uint64_t id = r.ReadVarU64();
    ClientId owner = r.ReadVarU64();
    std::uint8_t flags = r.ReadU8();
    if (id == 0 || spawned.count(id)) throw WireError("spawn of a known object");
    NetObject* o = nullptr;
    engine::Handle<engine::GameObject> built;
    if (flags & protocol::kScenePlaced) {
      std::uint64_t index = r.ReadVarU64();
      if (index >= sceneObjects.size()) throw WireError("no such scene object");
      o = sceneObjects[index].Get();
      if (!o || o->spawned_) throw WireError("scene object gone or spawned");
    } else {
      std::string name = r.ReadString(protocol::kMaxNameBytes);
      float f[7];
      for (float& v : f) v = r.ReadF32();
      auto& ts = c.config_.templates;
      auto t = std::find_if(ts.begin(), ts.end(), [&](const engine::Prefab& p) { return p.name == name; });
      if (t == ts.end()) throw WireError("unknown template");
      engine::GameObject* g = c.device_.Instantiate(*t, nullptr, {f[0], f[1], f[2]}, {f[3], f[4], f[5], f[6]});
      built = engine::Handle<engine::GameObject>(g);
      o = g ? g->GetComponent<NetObject>() : nullptr;
      if (!o) {
        if (g) c.device_.DestroyImmediate(g);
        throw WireError("template without a NetObject");
      }
      o->templateName_ = name;
      if (!(flags & protocol::kDestroyWithScene)) c.device_.DontDestroyOnLoad(g);
    }
    try {
      auto& behaviours = o->Behaviours();
      if (r.ReadVarU64() != behaviours.size()) throw WireError("behaviour count differs");
      for (NetBehaviour* b : behaviours) {
        if (r.ReadVarU64() != b->slots_.size()) throw WireError("slot count differs");
        for (NetSlot* s : b->slots_) {
          if (s->kind() != SlotKind::Value && s->kind() != SlotKind::List) continue;
          std::size_t n = r.ReadLength();
          ByteReader sub(r.ReadRaw(n));
          s->ReadState(sub);
          sub.ExpectEnd();
        }
      }
      r.ExpectEnd();
    } catch (...) {
      if (auto* g = built.Get()) c.device_.DestroyImmediate(g);
      throw;
    }
    o->id_ = id;
    o->owner_ = owner;
    o->isPlayer_ = flags & protocol::kPlayer;
    o->destroyWithScene_ = flags & protocol::kDestroyWithScene;
    o->spawned_ = true;
    spawned[id] = engine::Handle<NetObject>(o);
    if (o->isPlayer_)
      if (PeerInfo* p = c.Peer(owner)) p->playerObject = engine::Handle<NetObject>(o);
    CallSpawned(*o);
  }

  void Ping() {
    if (Now() < nextPing) return;
    nextPing = Now() + c.config_.clockPingSeconds;
    Connection* conn = ServerConn();
    if (!conn) return;
    ByteWriter w;
    w.WriteF64(Now());
    Queue(*conn, Msg::Ping, Span(w));
  }

  // The frame ---------------------------------------------------------------------------------
  void NetworkStep() {
    if (!transport) return;
    TransportEvent ev;
    // Bounded, so that peers flooding us cannot hold the frame: what is left waits in the
    // transport (which bounds it) for the next frame.
    frameMessages = frameBytes = 0;
    while (transport && frameMessages < c.config_.frameMessages && frameBytes < c.config_.frameBytes &&
           transport->Poll(ev)) {
      frameBytes += ev.data.size();
      ++frameMessages;
      if (c.shuttingDown_ && !c.running_) continue;  // closing: whatever arrives now is dropped
      if (c.server_)
        HostEvent(ev);
      else
        ClientEvent(ev);
    }
    if (c.running_ && c.server_) CloseSilentConnections();
    if (c.running_ && c.server_) RunPendingLoad();
    if (c.running_ && !c.server_ && c.connected_) Ping();
    if (c.shuttingDown_) CheckShutdown();
  }

  // Host: connections that have not said hello in time make room for others.
  void CloseSilentConnections() {
    std::vector<PeerHandle> late;
    for (auto& [h, conn] : conns)
      if (!conn.approved && Now() - conn.since > c.config_.helloSeconds) late.push_back(h);
    for (PeerHandle h : late) {
      Refuse(conns.at(h), Msg::Refuse, ToString(Reason::NoHello));
      conns.erase(h);
    }
  }

  void HostEvent(TransportEvent& ev) {
    switch (ev.kind) {
      case TransportEvent::Kind::Connected: {
        if (ev.peer == kServerPeer) return;
        auto pending = std::count_if(conns.begin(), conns.end(), [](auto& e) { return !e.second.approved; });
        if (static_cast<std::size_t>(pending) >= c.config_.maxPendingClients) {
          transport->DisconnectPeer(ev.peer);  // costs us nothing more
          return;
        }
        conns.insert_or_assign(ev.peer, Connection(ev.peer, c.config_.clientBudget, Now()));
        return;
      }
      case TransportEvent::Kind::Disconnected:
        if (ev.peer == kServerPeer) {
          std::string why = ev.reason.empty() ? std::string(ToString(Reason::NoRelay)) : ev.reason;
          log().Error("The host's network transport failed: " + why);
          c.lastDisconnectReason_ = why;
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

  void ClientEvent(TransportEvent& ev) {
    switch (ev.kind) {
      case TransportEvent::Kind::Connected: {
        conns.clear();
        Connection& conn = conns.try_emplace(ev.peer, ev.peer, c.config_.clientBudget, Now()).first->second;
        ByteWriter w;
        w.WriteU16LE(c.config_.version);
        w.WriteU32LE(TemplateHash());
        Queue(conn, Msg::Hello, Span(w));
        Flush(conn);
        return;
      }
      case TransportEvent::Kind::Disconnected: {
        std::string why = ev.reason;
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

  void CheckShutdown() {
    if (!transport || transport->ShutdownFinished()) {
      transport.reset();
      conns.clear();
      c.shuttingDown_ = false;
    }
  }
};

// NetCore ------------------------------------------------------------------------------------

NetCore::NetCore(engine::Device& device) : impl_(std::make_unique<Impl>(*this)), device_(device), scenes_(*this) {
  impl_->networkHook = device_.AddFrameHook(engine::FramePhase::Network, [this] { impl_->NetworkStep(); });
  impl_->flushHook = device_.AddFrameHook(engine::FramePhase::EndOfFrame, [this] { impl_->FlushAll(); });
  impl_->unloadSub =
      device_.scenes().SceneUnloading.Subscribe([this](const std::string&) { impl_->OnSceneUnloading(); });
}

NetCore::~NetCore() {
  device_.RemoveFrameHook(impl_->networkHook);
  device_.RemoveFrameHook(impl_->flushHook);
  device_.scenes().SceneUnloading.Unsubscribe(impl_->unloadSub);
  if (impl_->transport) impl_->transport->BeginShutdown(true);
}

NetCore* NetCore::Instance() {
  auto* d = engine::Device::CurrentOrNull();
  return d ? d->FindService<NetCore>() : nullptr;
}

NetCore& NetCore::Install(engine::Device& device) {
  if (auto* c = device.FindService<NetCore>()) return *c;
  return device.AddService<NetCore>(device);
}

bool NetCore::StartHost(std::shared_ptr<Transport> transport) {
  if (running_ || shuttingDown_ || !transport) {
    device_.log().Error(running_ || shuttingDown_ ? "The network is running already; StartHost was ignored."
                                                  : "StartHost needs a transport.");
    return false;
  }
  config_.Validate();
  if (!transport->StartServer()) {
    device_.log().Error("The network transport could not start as host.");
    return false;
  }
  impl_->transport = std::move(transport);
  impl_->nextClientId = 1;
  impl_->sceneObjects.clear();
  scenes_.activeScene_.clear();
  scenes_.pendingScene_.clear();
  lastDisconnectReason_.clear();
  running_ = server_ = connected_ = true;
  localId_ = kHostClientId;
  connectedIds_ = {kHostClientId};
  peers_ = {{kHostClientId, PeerInfo{kHostClientId, {}}}};
  ClientConnected.Invoke(kHostClientId);
  return true;
}

bool NetCore::StartClient(std::shared_ptr<Transport> transport) {
  if (running_ || shuttingDown_ || !transport) {
    device_.log().Error(running_ || shuttingDown_ ? "The network is running already; StartClient was ignored."
                                                  : "StartClient needs a transport.");
    return false;
  }
  config_.Validate();
  if (!transport->StartClient()) {
    device_.log().Error("The network transport could not start as client.");
    return false;
  }
  impl_->transport = std::move(transport);
  impl_->sceneObjects.clear();
  impl_->bestRtt = std::numeric_limits<double>::infinity();
  impl_->clockOffset = 0;
  scenes_.activeScene_.clear();
  lastDisconnectReason_.clear();
  running_ = true;
  server_ = connected_ = false;
  localId_ = kHostClientId;
  connectedIds_.clear();
  peers_.clear();
  return true;
}

void NetCore::Shutdown(bool dropQueued) {
  if (!running_) return;
  Impl& m = *impl_;
  m.DespawnEverything(false);
  if (server_)
    for (auto& [h, conn] : m.conns) {
      ByteWriter w;
      w.WriteString(ToString(Reason::HostClosed));
      m.Queue(conn, protocol::Msg::Kick, Span(w));
    }
  if (!dropQueued) m.FlushAll();
  running_ = server_ = connected_ = false;
  connectedIds_.clear();
  peers_.clear();
  shuttingDown_ = true;
  m.transport->BeginShutdown(dropQueued);
  m.CheckShutdown();
}

PeerInfo* NetCore::Peer(ClientId id) {
  auto it = peers_.find(id);
  return it == peers_.end() ? nullptr : &it->second;
}

void NetCore::Disconnect(ClientId id, std::string reason) {
  if (!IsServer()) {
    device_.log().Error("Only the host can disconnect clients.");
    return;
  }
  if (id == kHostClientId) {
    device_.log().Error("The host cannot disconnect its own client; shut the network down instead.");
    return;
  }
  Connection* conn = impl_->ConnOf(id);
  if (!conn) return;
  PeerHandle handle = conn->handle;
  impl_->Refuse(*conn, protocol::Msg::Kick, reason.empty() ? ToString(Reason::Kicked) : std::string_view(reason));
  impl_->RemoveClient(handle);
}

double NetCore::ServerTime() const {
  double now = device_.time().unscaledTime();
  if (server_ || !running_) return now;
  // Never backwards, even when a better clock sample moves the estimate down.
  impl_->lastServerTime = std::max(impl_->lastServerTime, now + impl_->clockOffset);
  return impl_->lastServerTime;
}

NetObject* NetCore::FindSpawned(std::uint64_t id) const {
  auto it = impl_->spawned.find(id);
  return it == impl_->spawned.end() ? nullptr : it->second.Get();
}

std::vector<NetObject*> NetCore::SpawnedObjects() const {
  std::vector<NetObject*> out;
  for (auto& [id, h] : impl_->spawned)
    if (NetObject* o = h.Get()) out.push_back(o);
  return out;
}

void NetCore::SendChange(NetObject& object, const NetBehaviour& behaviour, const NetSlot& slot,
                         const ByteWriter& change) {
  ByteWriter w;
  Impl::WriteAddress(w, object, behaviour, slot);
  w.WriteRaw(change.data());
  impl_->Broadcast(protocol::Msg::Change, Span(w));
}

bool NetCore::SendRpc(NetObject& object, const NetBehaviour& behaviour, const NetSlot& slot, const ByteWriter& args) {
  if (args.size() + 32 > protocol::kMaxMessageBytes) {
    device_.log().Error(engine::text::Format("{0} The message of {1} has {2} bytes of arguments; it was not sent.",
                                             ToString(Reason::MessageLimit), behaviour.Describe(), args.size()));
    return false;
  }
  ByteWriter w;
  Impl::WriteAddress(w, object, behaviour, slot);
  w.WriteRaw(args.data());
  if (server_) {
    impl_->Broadcast(protocol::Msg::ClientRpc, Span(w));
  } else if (Connection* conn = impl_->ServerConn()) {
    impl_->Queue(*conn, protocol::Msg::ServerRpc, Span(w));
  }
  return true;
}

bool NetCore::SpawnObject(NetObject& object, ClientId owner, bool asPlayer, bool destroyWithScene) {
  return impl_->HostSpawn(object, owner, asPlayer, destroyWithScene);
}

void NetCore::DespawnObject(NetObject& object, bool destroy) {
  if (!IsServer()) {
    device_.log().Error("Only the host can despawn networked objects: '" + object.gameObject().name() + "'.");
    return;
  }
  impl_->HostDespawn(object, destroy, false);
}

void NetCore::ObjectDestroyed(NetObject& object) {
  if (!object.spawned_) return;
  if (IsServer())
    impl_->HostDespawn(object, true, false);
  else
    impl_->DespawnLocal(object, false, false);
}

}  // namespace hummbox::net
