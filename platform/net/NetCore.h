// NetCore: the networking manager of one device (an engine::Service). It starts as host (a
// server with its own local client, id 0) or as client over a Transport, keeps the connected
// clients with their player objects in one order on every peer (host first, then join order),
// carries messages and replicated changes, spawns and despawns NetObjects, and runs the shared
// server clock.
//
// Install it once per device (NetCore::Install), subscribe to its events, then start it; the
// subscriptions survive StartHost, StartClient and Shutdown. Everything runs on the device's
// thread in the Network phase of its frame.
//
// Connection: the client sends its protocol version and a hash of the template names; the host
// refuses a mismatch with a reason ("Protocol version mismatch."), otherwise assigns the next id
// (1, 2, ...; never reused in a run), sends the membership, and synchronizes the client's scene
// and objects. ClientConnected(id) then fires on the host, on the new client with its own id,
// and on the other clients.
//
// Disconnects, in this order on every peer: the client leaves the list, its player object is
// despawned and destroyed, then ClientDisconnected(id) fires, so handlers see the state after
// the leave. A client gets exactly one ClientDisconnected(its own id) for every kind of
// connection end (refused, kicked, host gone, time-out), with LastDisconnectReason set, and the
// layer shuts itself down (IsRunning becomes false) before the event fires.
//
// Shut-down: despawns every spawned object (OnDespawned on each), flushes queued messages
// (unless dropQueued) and closes the transport over the next frames; IsShuttingDown holds
// until it is done. A host's transport failure raises TransportFailure and shuts down.
//
// A malformed packet disconnects its sender with "Malformed message." and never crashes the host.
// Under attack the host keeps its frame: each client has a budget of messages and bytes
// (NetConfig::clientBudget; past it, "Message limit exceeded."), a frame handles a bounded
// amount over all clients and leaves the rest in the transport, clock pings are answered at a
// bounded rate, a client's warnings are rate-limited in the log, and a connection that has not
// said hello within NetConfig::helloSeconds (or one past maxPendingClients) is closed.
// Each message kind has its own handler (a table by type on the host and on a client).
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Event.h"
#include "platform/net/NetTypes.h"
#include "platform/net/SceneSync.h"
#include "platform/net/Transport.h"
#include "platform/net/Wire.h"

namespace hummbox::net {

class NetBehaviour;
class NetObject;
class NetSlot;

class NetCore final : public engine::Service {
 public:
  explicit NetCore(engine::Device& device);
  ~NetCore() override;

  // The manager of the current device, or none.
  static NetCore* Instance();
  // The manager of `device`, added on first use.
  static NetCore& Install(engine::Device& device);

  // Starts the layer; false (with an error logged) when it runs already or the transport
  // cannot start. The configuration is read here.
  bool StartHost(std::shared_ptr<Transport> transport);
  bool StartClient(std::shared_ptr<Transport> transport);
  void Shutdown(bool dropQueued = false);

  bool IsServer() const { return running_ && server_; }
  bool IsHost() const { return IsServer(); }  // our server always plays too
  bool IsClient() const { return running_; }  // the host is a client of itself
  bool IsRunning() const { return running_; }
  bool IsShuttingDown() const { return shuttingDown_; }
  bool IsConnected() const { return running_ && connected_; }  // local client approved
  ClientId LocalId() const { return localId_; }

  // Connected clients on every peer: host first, then join order.
  const std::vector<ClientId>& ConnectedIds() const { return connectedIds_; }
  PeerInfo* Peer(ClientId id);
  PeerInfo* LocalPeer() { return Peer(localId_); }

  // Host only: ends a client's connection; the client sees `reason` (or "Disconnected by host.").
  void Disconnect(ClientId id, std::string reason = {});
  const std::string& LastDisconnectReason() const { return lastDisconnectReason_; }
  // Host: a warning about what a client sent, logged at most a few times a second per client
  // (with a count of the rest), so that a peer cannot flood the log. Elsewhere logged as it is.
  void WarnAbout(ClientId sender, const std::string& text);

  NetConfig& Config() { return config_; }
  SceneSync* Scenes() { return &scenes_; }

  // Shared clock in seconds: real time on the host; on a client the host's estimated time.
  // Monotonic on each peer.
  double ServerTime() const;

  // Spawned objects by id (this device).
  NetObject* FindSpawned(std::uint64_t id) const;
  std::vector<NetObject*> SpawnedObjects() const;

  engine::Event<ClientId> ClientConnected;
  engine::Event<ClientId> ClientDisconnected;
  engine::Event<const std::string&> TransportFailure;  // host: its own transport failed

  engine::Device& device() const { return device_; }

 private:
  friend class NetBehaviour;
  friend class NetObject;
  friend class SceneSync;
  // What behaviours and objects ask of the manager.
  void SendChange(NetObject& object, const NetBehaviour& behaviour, const NetSlot& slot, const ByteWriter& change);
  bool SendRpc(NetObject& object, const NetBehaviour& behaviour, const NetSlot& slot, const ByteWriter& args);
  bool SpawnObject(NetObject& object, ClientId owner, bool asPlayer, bool destroyWithScene);
  void DespawnObject(NetObject& object, bool destroy);
  void ObjectDestroyed(NetObject& object);

  struct Impl;
  std::unique_ptr<Impl> impl_;

  engine::Device& device_;
  NetConfig config_;
  SceneSync scenes_;
  bool running_ = false;
  bool server_ = false;
  bool connected_ = false;
  bool shuttingDown_ = false;
  ClientId localId_ = kHostClientId;
  std::vector<ClientId> connectedIds_;
  std::map<ClientId, PeerInfo> peers_;
  std::string lastDisconnectReason_;
};

}  // namespace hummbox::net
