#include "platform/net/NetObject.h"

#include "platform/net/NetBehaviour.h"

namespace hummbox::net {

NetObject* NetObject::Instantiate(const engine::Prefab&, engine::Vec3, engine::Quat) { return nullptr; }
bool NetObject::Spawn(bool) { return false; }
bool NetObject::SpawnWithOwnership(ClientId, bool) { return false; }
bool NetObject::SpawnAsPlayer(ClientId, bool) { return false; }
void NetObject::Despawn(bool) {}
bool NetObject::IsOwner() const { return false; }
bool NetObject::IsLocalPlayer() const { return false; }
const std::vector<NetBehaviour*>& NetObject::Behaviours() { return behaviours_; }
void NetObject::Awake() {}
void NetObject::OnDestroy() {}
void NetObject::CollectBehaviours() {}
bool NetObject::SpawnInternal(ClientId, bool, bool) { return false; }

}  // namespace hummbox::net
