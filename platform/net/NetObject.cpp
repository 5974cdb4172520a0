/*
 * Builds objects from templates, passes spawn and despawn requests on to the NetCore service, and
 * gives each object the ordered behaviour list that the wire format indexes. An object is first
 * instantiated, then spawned; the spawn variants differ only in owner and player flag and meet in
 * SpawnInternal. The behaviour list is gathered on first use and cached.
 */
#include "platform/net/NetObject.h"

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCore.h"

namespace hummbox::net {

NetObject* NetObject::Instantiate(const engine::Prefab& prefab, engine::Vec3 position, engine::Quat rotation) {
  engine::Device& device = engine::Device::Current();
  engine::GameObject* g = device.Instantiate(prefab, nullptr, position, rotation);
  NetObject* o = g ? g->GetComponent<NetObject>() : nullptr;
  if (!o) {
    device.log().Error("Template '" + prefab.name + "' has no NetObject on its root.");
    if (g) device.Destroy(g);
    return nullptr;
  }
  // HostSpawn looks this name up in the template list and sends it to clients, so it has to be the
  // prefab's name whatever the instance is called.
  o->templateName_ = prefab.name;
  return o;
}

bool NetObject::SpawnInternal(ClientId owner, bool asPlayer, bool destroyWithScene) {
  NetCore* core = device().FindService<NetCore>();
  if (!core || !core->IsServer()) {
    device().log().Error("Only a running host can spawn networked objects: '" + gameObject().name() + "'.");
    return false;
  }
  return core->SpawnObject(*this, owner, asPlayer, destroyWithScene);
}

bool NetObject::Spawn(bool destroyWithScene) { return SpawnInternal(kHostClientId, false, destroyWithScene); }
bool NetObject::SpawnWithOwnership(ClientId owner, bool destroyWithScene) {
  return SpawnInternal(owner, false, destroyWithScene);
}
bool NetObject::SpawnAsPlayer(ClientId owner, bool destroyWithScene) { return SpawnInternal(owner, true, destroyWithScene); }

void NetObject::Despawn(bool destroy) {
  NetCore* core = device().FindService<NetCore>();
  if (!spawned_ || !core) return;
  core->DespawnObject(*this, destroy);
}

bool NetObject::IsOwner() const {
  NetCore* core = device().FindService<NetCore>();
  return spawned_ && core && core->IsRunning() && core->LocalId() == owner_;
}

bool NetObject::IsLocalPlayer() const { return isPlayer_ && IsOwner(); }

const std::vector<NetBehaviour*>& NetObject::Behaviours() {
  if (!collected_) CollectBehaviours();
  return behaviours_;
}

void NetObject::CollectBehaviours() {
  behaviours_.clear();
  // Depth first from this object; a nested NetObject owns its own subtree.
  auto visit = [&](auto& self, engine::GameObject& g) -> void {
    // The starting object is exempt from this test because it carries a NetObject itself; without
    // the exemption the walk would end at once with an empty list.
    if (&g != &gameObject() && g.GetComponent<NetObject>()) return;
    for (NetBehaviour* b : g.GetComponents<NetBehaviour>()) behaviours_.push_back(b);
    for (auto& child : g.children()) self(self, *child);
  };
  visit(visit, gameObject());
  // The position in the walk becomes the index written by WriteAddress, so changing the visiting
  // order changes what an address means.
  for (std::size_t i = 0; i < behaviours_.size(); ++i) {
    behaviours_[i]->behaviourIndex_ = static_cast<std::uint32_t>(i);
    behaviours_[i]->object_ = engine::Handle<NetObject>(this);
  }
  collected_ = true;
}

void NetObject::Awake() {
  // A root that has no template name yet takes its own: one named Crate can be spawned dynamically
  // only if a template named Crate is listed.
  if (templateName_.empty() && !gameObject().parent()) templateName_ = gameObject().name();
}

void NetObject::OnDestroy() {
  if (NetCore* core = device().FindService<NetCore>()) core->ObjectDestroyed(*this);
}

}  // namespace hummbox::net
