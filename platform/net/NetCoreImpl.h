// NetCore's inside, shared by its units: NetCore.cpp (the public face and the frame),
// NetCoreConnections.cpp (sending), NetCoreHost.cpp (admission and what clients send),
// NetCoreClient.cpp (what the host sends) and NetCoreSpawning.cpp (objects and scene loads).
// Included by those files only.
#pragma once

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/net/NetCore.h"
#include "platform/net/PeerBudget.h"
#include "platform/net/Protocol.h"

namespace hummbox::net {

namespace internal {

inline std::span<const std::uint8_t> Span(const ByteWriter& w) {
  return w.data();
}

// One transport connection: on the host one per client, on a client the one to its host.
struct Connection {
  Connection(PeerHandle h, const BudgetLimits& limits, double now) : handle(h), since(now), budget(limits, now) {}
  PeerHandle handle = kServerPeer;
  ClientId id = 0;
  bool approved = false;
  ByteWriter frame;      // messages waiting to go out as one packet
  ByteWriter bulkFrame;  // the same on the bulk lane
  double since = 0;  // when the transport connected it
  PeerBudget budget;
  double lastPong = -1e9;
  double warningSecond = -1;  // the second whose warnings are being counted
  int warnings = 0;
};

}  // namespace internal

using internal::Connection;
using internal::Span;
using protocol::Msg;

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
  // Host: messages for every connection, all approved, going out as one SendToAll packet.
  ByteWriter allFrame, allBulkFrame;
  void Flush(Connection& conn, Lane lane = Lane::Game);
  void FlushToAll(Lane lane = Lane::Game);
  void FlushAll();
  void Queue(Connection& conn, Msg type, std::span<const std::uint8_t> body, Lane lane = Lane::Game);
  void Broadcast(Msg type, std::span<const std::uint8_t> body, ClientId except = kHostClientId, Lane lane = Lane::Game);
  Connection* ServerConn() { return conns.empty() ? nullptr : &conns.begin()->second; }
  Connection* ConnOf(ClientId id);

  // Objects ---------------------------------------------------------------------------------
  static void WriteAddress(ByteWriter& w, NetObject& o, const NetBehaviour& b, const NetSlot& slot);
  void WriteSpawn(ByteWriter& w, NetObject& o);
  void CallSpawned(NetObject& o);

  // Takes `o` out of the spawned set here, with OnDespawned on each behaviour, then destroys it
  // (now or at the end of the frame) when asked.
  void DespawnLocal(NetObject& o, bool destroy, bool immediate);
  void DespawnEverything(bool immediate);

  // Host: gives `o` an id and tells every client.
  bool HostSpawn(NetObject& o, ClientId owner, bool asPlayer, bool destroyWithScene);
  void HostDespawn(NetObject& o, bool destroy, bool immediate);
  std::vector<engine::Handle<NetObject>> CollectSceneObjects();
  void OnSceneUnloading();

  // Host: loading -------------------------------------------------------------------------------
  void RunPendingLoad();

  // Host: connections ---------------------------------------------------------------------------
  void Refuse(Connection& conn, Msg type, std::string_view reason);
  void Approve(Connection& conn);

  // Order: out of the list, player object despawned, then the notification.
  void RemoveClient(PeerHandle handle);
  void HostReceive(PeerHandle handle, std::span<const std::uint8_t> packet);

  struct OverBudget {};

  // A warning about what a client sent, at most a few a second per client.
  void Warn(Connection& conn, const std::string& text);
  void DropMalformed(PeerHandle handle, std::string_view why, std::string_view detail = {});
  using HostHandler = void (Impl::*)(Connection&, ByteReader&);
  using ClientHandler = void (Impl::*)(ByteReader&);
  static constexpr std::size_t kMessageKinds = 32;  // message types are below this

  // What an approved client may send, by type; the rest is malformed from a client.
  static const std::array<HostHandler, kMessageKinds>& HostHandlers();
  void HostMessage(Connection& conn, Msg type, std::span<const std::uint8_t> body);
  void OnHello(Connection& conn, ByteReader& r);
  void OnServerRpc(Connection& conn, ByteReader& r);
  void OnSceneLoaded(Connection& conn, ByteReader& r);
  void OnSyncDone(Connection& conn, ByteReader& r);
  void OnPing(Connection& conn, ByteReader& r);
  static std::uint8_t ReadEnum(ByteReader& r, std::uint8_t max);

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
  Address ReadAddress(ByteReader& r, SlotKind kind);

  std::uint32_t TemplateHash() const;

  // Client ----------------------------------------------------------------------------------
  void ClientLost(std::string reason);
  void ClientReceive(std::span<const std::uint8_t> packet);

  // What the host may send, by type; the rest is malformed from the host.
  static const std::array<ClientHandler, kMessageKinds>& ClientHandlers();
  void ClientMessage(Msg type, std::span<const std::uint8_t> body);
  void OnWelcome(ByteReader& r);
  void OnRefuse(ByteReader& r);
  void OnPeerJoined(ByteReader& r);
  void OnPeerLeft(ByteReader& r);
  void OnLoadScene(ByteReader& r);
  void OnLoadDone(ByteReader& r);
  void OnDespawn(ByteReader& r);
  void OnChange(ByteReader& r);
  void OnClientRpc(ByteReader& r);
  void OnPong(ByteReader& r);
  void ClientSpawn(ByteReader& r);
  void Ping();

  // The frame ---------------------------------------------------------------------------------
  void NetworkStep();

  // Host: connections that have not said hello in time make room for others.
  void CloseSilentConnections();
  void HostEvent(TransportEvent& ev);
  void ClientEvent(TransportEvent& ev);
  void CheckShutdown();
};

}  // namespace hummbox::net
