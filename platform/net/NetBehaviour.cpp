/*
 * Connects a component's networked members to the NetObject and NetCore that carry them. A member
 * registers itself on construction; later, a write or call passes one of the Check methods here
 * and, if it must travel, goes on to NetCore through SendChange or SendRpc. Those two dereference
 * netObject() without a test, so they rely on the spawn check made just before.
 */
#include "platform/net/NetBehaviour.h"

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {

// The index is the list's size before the push, so the first declared member gets 0, the next 1.
NetSlot::NetSlot(NetBehaviour* owner, SlotKind kind)
    : owner_(owner), kind_(kind), index_(static_cast<std::uint32_t>(owner->slots_.size())) {
  owner->slots_.push_back(this);
}

// The search result is cached in object_. When the handle yields nothing, the search runs again,
// so a failed lookup is retried on the next call.
NetObject* NetBehaviour::netObject() const {
  if (NetObject* o = object_.Get()) return o;
  object_ = engine::Handle<NetObject>(GetComponentInParent<NetObject>());
  return object_.Get();
}

NetCore* NetBehaviour::core() const { return device().FindService<NetCore>(); }

bool NetBehaviour::IsSpawned() const { return netObject() && netObject()->IsSpawned(); }
bool NetBehaviour::IsServer() const { return core() && core()->IsServer(); }
bool NetBehaviour::IsHost() const { return IsServer(); }
bool NetBehaviour::IsClient() const { return core() && core()->IsClient(); }
bool NetBehaviour::IsOwner() const { return netObject() && netObject()->IsOwner(); }
bool NetBehaviour::IsLocalPlayer() const { return netObject() && netObject()->IsLocalPlayer(); }
ClientId NetBehaviour::OwnerClientId() const {
  NetObject* o = netObject();
  // Without a NetObject the answer is the host's id, so this value alone does not prove that the
  // host owns anything.
  return o ? o->OwnerClientId() : kHostClientId;
}
std::uint64_t NetBehaviour::NetworkObjectId() const {
  NetObject* o = netObject();
  return o ? o->NetworkObjectId() : 0;
}

// The spawn test comes first: until the object is spawned, any peer may write, and the value stays
// local with no event.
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

namespace {

// Logs why a message call is dropped; always false, for `return Dropped(...)`.
bool Dropped(const NetBehaviour& b, const NetSlot& slot, std::string_view why) {
  b.device().log().Error(engine::text::Format("Message {0} of {1} {2}; the call was dropped.", slot.index(), b.Describe(), why));
  return false;
}

constexpr std::string_view kNotRunning = "was called before the networking layer is running";
constexpr std::string_view kNotSpawned = "was called on an object that is not spawned";

}  // namespace

bool NetBehaviour::CheckServerRpc(const NetSlot& slot, RpcOwnership ownership) const {
  NetCore* c = core();
  if (!c || !c->IsRunning()) return Dropped(*this, slot, kNotRunning);
  if (!IsSpawned()) return Dropped(*this, slot, kNotSpawned);
  // The host is not exempt: if client 2 owns the object, a Required message called on the host or
  // on client 3 is dropped.
  if (ownership == RpcOwnership::Required && OwnerClientId() != c->LocalId())
    return Dropped(*this, slot, "may be sent only by the object's owner");
  return true;
}

bool NetBehaviour::CheckClientRpc(const NetSlot& slot) const {
  NetCore* c = core();
  if (!c || !c->IsRunning()) return Dropped(*this, slot, kNotRunning);
  // Tested before the spawn check, so a client's call stays silent even on an unspawned object.
  if (!c->IsServer()) return false;  // a host-to-all message called on a client does nothing
  if (!IsSpawned()) return Dropped(*this, slot, kNotSpawned);
  return true;
}

// A false result also makes ClientRpc skip its local handler, so the host does not run a message
// its clients will not get.
bool NetBehaviour::SendRpc(const NetSlot& slot, const ByteWriter& args) {
  NetCore* c = core();
  return c && c->SendRpc(*netObject(), *this, slot, args);
}

std::string NetBehaviour::Describe() const { return "'" + gameObject().name() + "'"; }

}  // namespace hummbox::net
