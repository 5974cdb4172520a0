#include "platform/net/NetBehaviour.h"

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {

NetSlot::NetSlot(NetBehaviour* owner, SlotKind kind)
    : owner_(owner), kind_(kind), index_(static_cast<std::uint32_t>(owner->slots_.size())) {
  owner->slots_.push_back(this);
}

NetObject* NetBehaviour::netObject() const {
  if (NetObject* o = object_.Get()) return o;
  object_ = engine::Handle<NetObject>(GetComponentInParent<NetObject>());
  return object_.Get();
}

NetCore* NetBehaviour::core() const { return device().FindService<NetCore>(); }

bool NetBehaviour::IsSpawned() const {
  NetObject* o = netObject();
  return o && o->IsSpawned();
}
bool NetBehaviour::IsServer() const {
  NetCore* c = core();
  return c && c->IsServer();
}
bool NetBehaviour::IsHost() const { return IsServer(); }
bool NetBehaviour::IsClient() const {
  NetCore* c = core();
  return c && c->IsClient();
}
bool NetBehaviour::IsOwner() const {
  NetObject* o = netObject();
  return o && o->IsOwner();
}
bool NetBehaviour::IsLocalPlayer() const {
  NetObject* o = netObject();
  return o && o->IsLocalPlayer();
}
ClientId NetBehaviour::OwnerClientId() const {
  NetObject* o = netObject();
  return o ? o->OwnerClientId() : kHostClientId;
}
std::uint64_t NetBehaviour::NetworkObjectId() const {
  NetObject* o = netObject();
  return o ? o->NetworkObjectId() : 0;
}

NetBehaviour::WriteAccess NetBehaviour::CheckWrite(const NetSlot& slot) const {
  if (!IsSpawned()) return WriteAccess::Local;
  if (IsServer()) return WriteAccess::Replicate;
  device().log().Error(engine::text::Format("Only the host may write replicated value {0} of {1}; the write was refused.",
                                            slot.index(), Describe()));
  return WriteAccess::Refused;
}

void NetBehaviour::SendChange(const NetSlot& slot, const ByteWriter& change) {
  if (NetCore* c = core()) c->SendChange(*netObject(), *this, slot, change);
}

bool NetBehaviour::CheckServerRpc(const NetSlot& slot, RpcOwnership ownership) const {
  NetCore* c = core();
  if (!c || !c->IsRunning()) {
    device().log().Error(engine::text::Format(
        "Message {0} of {1} was called before the networking layer is running; the call was dropped.", slot.index(),
        Describe()));
    return false;
  }
  if (!IsSpawned()) {
    device().log().Error(engine::text::Format("Message {0} of {1} was called on an object that is not spawned; the call was dropped.",
                                              slot.index(), Describe()));
    return false;
  }
  if (ownership == RpcOwnership::Required && OwnerClientId() != c->LocalId()) {
    device().log().Error(engine::text::Format("Message {0} of {1} may be sent only by the object's owner; the call was dropped.",
                                              slot.index(), Describe()));
    return false;
  }
  return true;
}

bool NetBehaviour::CheckClientRpc(const NetSlot& slot) const {
  NetCore* c = core();
  if (!c || !c->IsRunning()) {
    device().log().Error(engine::text::Format(
        "Message {0} of {1} was called before the networking layer is running; the call was dropped.", slot.index(),
        Describe()));
    return false;
  }
  if (!c->IsServer()) return false;  // a host-to-all message called on a client does nothing
  if (!IsSpawned()) {
    device().log().Error(engine::text::Format("Message {0} of {1} was called on an object that is not spawned; the call was dropped.",
                                              slot.index(), Describe()));
    return false;
  }
  return true;
}

bool NetBehaviour::SendRpc(const NetSlot& slot, const ByteWriter& args) {
  NetCore* c = core();
  return c && c->SendRpc(*netObject(), *this, slot, args);
}

std::string NetBehaviour::Describe() const { return "'" + gameObject().name() + "'"; }

}  // namespace hummbox::net
