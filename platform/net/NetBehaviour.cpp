#include "platform/net/NetBehaviour.h"

#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {

NetSlot::NetSlot(NetBehaviour* owner, SlotKind kind)
    : owner_(owner), kind_(kind), index_(static_cast<std::uint32_t>(owner->slots_.size())) {
  owner->slots_.push_back(this);
}

NetObject* NetBehaviour::netObject() const { return nullptr; }
NetCore* NetBehaviour::core() const { return nullptr; }
bool NetBehaviour::IsSpawned() const { return false; }
bool NetBehaviour::IsServer() const { return false; }
bool NetBehaviour::IsHost() const { return false; }
bool NetBehaviour::IsClient() const { return false; }
bool NetBehaviour::IsOwner() const { return false; }
bool NetBehaviour::IsLocalPlayer() const { return false; }
ClientId NetBehaviour::OwnerClientId() const { return 0; }
std::uint64_t NetBehaviour::NetworkObjectId() const { return 0; }
NetBehaviour::WriteAccess NetBehaviour::CheckWrite(const NetSlot&) const { return WriteAccess::Local; }
void NetBehaviour::SendChange(const NetSlot&, const ByteWriter&) {}
bool NetBehaviour::CheckServerRpc(const NetSlot&, RpcOwnership) const { return false; }
bool NetBehaviour::CheckClientRpc(const NetSlot&) const { return false; }
void NetBehaviour::SendRpc(const NetSlot&, const ByteWriter&) {}
std::string NetBehaviour::Describe() const { return {}; }

}  // namespace hummbox::net
