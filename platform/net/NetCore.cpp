/*
 * Runs a device's network session: starts it as host or client, feeds transport events to it each
 * frame and closes it. NetworkStep polls in the Network phase, and queued output is flushed at the
 * end of the frame. A start needs running_ and shuttingDown_ both false; Shutdown swaps the first
 * for the second, and CheckShutdown clears the second once the transport has finished. Spawning,
 * queues and connections live in Impl, to which the public methods delegate.
 */
#include "platform/net/NetCore.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/engine/Exceptions.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCoreImpl.h"
#include "platform/net/NetObject.h"
#include "platform/net/Protocol.h"

namespace hummbox::net {

void NetCore::Impl::NetworkStep() {
  if (!transport) return;
  TransportEvent ev;
  // Bounded, so that peers flooding us cannot hold the frame: what is left waits in the
  // transport (which bounds it) for the next frame.
  frameMessages = frameBytes = 0;
  // The transport is tested on each pass because handling an event may lead to Shutdown, which can
  // release it at once. The byte budget is checked before polling, so the last event may overshoot
  // it: with a budget of 1000 and 900 used, a 500-byte event is still handled and the loop then
  // ends at 1400.
  while (transport && frameMessages < c.config_.frameMessages && frameBytes < c.config_.frameBytes) {
    // What was meant for all so far must not reach a connection the transport reports next.
    FlushToAll(Lane::Game);
    FlushToAll(Lane::Bulk);
    if (!transport->Poll(ev)) break;
    frameBytes += ev.data.size();
    ++frameMessages;
    // Polling goes on while closing, and dropped events still count against the frame's budget.
    if (c.shuttingDown_ && !c.running_) continue;  // closing: whatever arrives now is dropped
    if (c.server_)
      HostEvent(ev);
    else
      ClientEvent(ev);
  }
  // The flags are read afresh after the loop, since an event handled there may have ended the
  // session.
  if (c.running_ && c.server_) CloseSilentConnections();
  if (c.running_ && c.server_) RunPendingLoad();
  if (c.running_ && !c.server_ && c.connected_) Ping();
  if (c.shuttingDown_) CheckShutdown();
}

// Called by Shutdown and then once per frame until the transport is done. Only after this may
// StartHost or StartClient succeed again.
void NetCore::Impl::CheckShutdown() {
  if (!transport || transport->ShutdownFinished()) {
    transport.reset();
    conns.clear();
    c.shuttingDown_ = false;
  }
}

// NetCore ------------------------------------------------------------------------------------

NetCore::NetCore(engine::Device& device) : impl_(std::make_unique<Impl>(*this)), device_(device), scenes_(*this) {
  // The three callbacks capture this, so the destructor must remove them before the object goes
  // away.
  impl_->networkHook = device_.AddFrameHook(engine::FramePhase::Network, [this] { impl_->NetworkStep(); });
  impl_->flushHook = device_.AddFrameHook(engine::FramePhase::EndOfFrame, [this] { impl_->FlushAll(); });
  impl_->unloadSub =
      device_.scenes().SceneUnloading.Subscribe([this](const std::string&) { impl_->OnSceneUnloading(); });
}

NetCore::~NetCore() {
  device_.RemoveFrameHook(impl_->networkHook);
  device_.RemoveFrameHook(impl_->flushHook);
  device_.scenes().SceneUnloading.Unsubscribe(impl_->unloadSub);
  // The destructor does not wait for the transport to finish closing, and queued data is dropped.
  if (impl_->transport) impl_->transport->BeginShutdown(true);
}

NetCore* NetCore::Instance() {
  auto* d = engine::Device::CurrentOrNull();
  return d ? d->FindService<NetCore>() : nullptr;
}

// Calling this again returns the service already installed, so a device keeps a single NetCore.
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
  // Bad settings throw before the transport is started, so neither the transport nor the session
  // state has been touched.
  if (std::string error; !config_.Validate(error)) throw engine::InvalidOperationException(error);
  if (!transport->StartServer()) {
    device_.log().Error("The network transport could not start as host.");
    return false;
  }
  impl_->transport = std::move(transport);
  // The host is itself a client under kHostClientId, so the numbers for remote clients begin at 1.
  impl_->nextClientId = 1;
  impl_->sceneObjects.clear();
  scenes_.activeScene_.clear();
  scenes_.pendingScene_.clear();
  lastDisconnectReason_.clear();
  running_ = server_ = connected_ = true;
  localId_ = kHostClientId;
  connectedIds_ = {kHostClientId};
  peers_ = {{kHostClientId, PeerInfo{kHostClientId, {}}}};
  // Raised last, so a handler already sees a running host with its own id and peer entry in place.
  ClientConnected.Invoke(kHostClientId);
  return true;
}

// True means only that the attempt has begun: connected_ is still false and ClientConnected is not
// raised here. A refused connection shows up later as a transport event.
bool NetCore::StartClient(std::shared_ptr<Transport> transport) {
  if (running_ || shuttingDown_ || !transport) {
    device_.log().Error(running_ || shuttingDown_ ? "The network is running already; StartClient was ignored."
                                                  : "StartClient needs a transport.");
    return false;
  }
  if (std::string error; !config_.Validate(error)) throw engine::InvalidOperationException(error);
  if (!transport->StartClient()) {
    device_.log().Error("The network transport could not start as client.");
    return false;
  }
  impl_->transport = std::move(transport);
  impl_->sceneObjects.clear();
  // Infinity exceeds any measured round trip. With the offset at 0, now + clockOffset is simply
  // the local time.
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
  // Also covers a second call while closing, because running_ is already false by then.
  if (!running_) return;
  Impl& m = *impl_;
  // Despawning runs while running_ and server_ are still set and the transport is alive, so
  // despawn handlers still see a live session. The farewell below is queued after it.
  m.DespawnEverything(false);
  if (server_)
    for (auto& [h, conn] : m.conns) {
      ByteWriter w;
      w.WriteString(ToString(Reason::HostClosed));
      m.Queue(conn, protocol::Msg::Kick, Span(w));
    }
  // Must come before the flags are cleared and the transport begins to close, or the farewell
  // would miss its chance to go out.
  if (!dropQueued) m.FlushAll();
  m.allFrame.Take();  // dropped with the rest
  m.allBulkFrame.Take();
  running_ = server_ = connected_ = false;
  connectedIds_.clear();
  peers_.clear();
  shuttingDown_ = true;
  m.transport->BeginShutdown(dropQueued);
  // Checked at once, so a transport that closes immediately, such as the loopback one with no hang
  // set, allows a new start right after this call.
  m.CheckShutdown();
}

// The pointer refers to the entry inside peers_, which Shutdown clears, so look it up again
// instead of keeping it.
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
  // Copied before Refuse, so that RemoveClient does not depend on conn still being valid. The
  // client is told the reason first and removed second.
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
  // The map holds handles, so a known id can still give null when its handle no longer yields an
  // object.
  return it == impl_->spawned.end() ? nullptr : it->second.Get();
}

std::vector<NetObject*> NetCore::SpawnedObjects() const {
  std::vector<NetObject*> out;
  for (auto& [id, h] : impl_->spawned)
    if (NetObject* o = h.Get()) out.push_back(o);
  return out;
}

// The slot's address goes in front of the change, so that the receiver can find the member before
// decoding the value.
void NetCore::SendChange(NetObject& object, const NetBehaviour& behaviour, const NetSlot& slot,
                         const ByteWriter& change) {
  ByteWriter w;
  Impl::WriteAddress(w, object, behaviour, slot);
  w.WriteRaw(change.data());
  impl_->Broadcast(protocol::Msg::Change, Span(w));
}

bool NetCore::SendRpc(NetObject& object, const NetBehaviour& behaviour, const NetSlot& slot, const ByteWriter& args) {
  // The address is written ahead of the arguments, so they may not fill the whole message:
  // kMaxMessageBytes - 32 bytes still pass, one more is refused.
  if (args.size() + 32 > protocol::kMaxMessageBytes) {
    device_.log().Error(engine::text::Format("{0} The message of {1} has {2} bytes of arguments; it was not sent.",
                                             ToString(Reason::MessageLimit), behaviour.Describe(), args.size()));
    return false;
  }
  ByteWriter w;
  Impl::WriteAddress(w, object, behaviour, slot);
  w.WriteRaw(args.data());
  if (server_) {
    impl_->Broadcast(protocol::Msg::ClientRpc, Span(w), kHostClientId, slot.lane());
  } else if (Connection* conn = impl_->ServerConn()) {
    impl_->Queue(*conn, protocol::Msg::ServerRpc, Span(w), slot.lane());
  }
  // True means that the size was accepted, not that the message has arrived.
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

// An object that was despawned earlier has spawned_ false and is skipped, so it does not despawn
// twice. On the host, destruction goes through the networked despawn; a client ends only its local
// copy.
void NetCore::ObjectDestroyed(NetObject& object) {
  if (!object.spawned_) return;
  if (IsServer())
    impl_->HostDespawn(object, true, false);
  else
    impl_->DespawnLocal(object, false, false);
}

}  // namespace hummbox::net
