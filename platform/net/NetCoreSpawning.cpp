// NetCore: spawning and despawning networked objects, and networked scene loads, on the host
// and on a client.
#include <algorithm>
#include <cmath>

#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCoreImpl.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {

// Both indices mean the same slot on another peer only if its behaviours and slots are listed in
// the same order; ReadAddress reads the three numbers back in this order.
void NetCore::Impl::WriteAddress(ByteWriter& w, NetObject& o, const NetBehaviour& b, const NetSlot& slot) {
  w.WriteVarU64(o.id_);
  w.WriteVarU64(b.behaviourIndex_);
  w.WriteVarU64(slot.index());
}

// ClientSpawn consumes exactly this layout: id, owner and flags, then a scene index or a template
// name with seven floats, then the slot states. A field added here must be read there at the same
// place.
void NetCore::Impl::WriteSpawn(ByteWriter& w, NetObject& o) {
  w.WriteVarU64(o.id_);
  w.WriteVarU64(o.owner_);
  std::uint8_t flags = (o.isPlayer_ ? protocol::kPlayer : 0) | (o.destroyWithScene_ ? protocol::kDestroyWithScene : 0) |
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
      // The count above covers slots of every kind, but only Value and List slots write state, and
      // ClientSpawn skips the same kinds. With three slots of which one is neither, the count is 3
      // and two length-prefixed states follow.
      if (s->kind() != SlotKind::Value && s->kind() != SlotKind::List) continue;
      ByteWriter state;
      s->WriteState(state);
      w.WriteVarU64(state.size());
      w.WriteRaw(state.data());
    }
  }
}

void NetCore::Impl::CallSpawned(NetObject& o) {
  // OnSpawned may despawn or destroy this object, so the handle and spawned_ are checked before
  // each call and the loop runs over a copy of the list. A std::exception from one behaviour is
  // logged and the next still gets its call.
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

void NetCore::Impl::DespawnLocal(NetObject& o, bool destroy, bool immediate) {
  if (!o.spawned_) return;
  // The flag and the map entry go before any OnDespawned runs, so a hook that despawns this object
  // again returns at the check above.
  o.spawned_ = false;
  spawned.erase(o.id_);
  // The peer's entry is cleared only while it still points at this object, so a newer player
  // object of the same owner stays.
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

void NetCore::Impl::DespawnEverything(bool immediate) {
  // DespawnLocal erases from spawned, so the walk uses a copy. Scene-placed objects are despawned
  // but not destroyed; dynamic ones are destroyed. The clear afterwards drops entries whose object
  // is already gone.
  auto all = spawned;
  for (auto& [id, h] : all)
    if (NetObject* o = h.Get()) DespawnLocal(*o, !o->IsSceneObject(), immediate);
  spawned.clear();
}

bool NetCore::Impl::HostSpawn(NetObject& o, ClientId owner, bool asPlayer, bool destroyWithScene) {
  if (!c.IsServer()) {
    log().Error("Only the host can spawn networked objects: '" + o.gameObject().name() + "'.");
    return false;
  }
  if (o.spawned_) {
    log().Error("'" + o.gameObject().name() + "' is spawned already.");
    return false;
  }
  if (owner != kHostClientId && !c.Peer(owner)) {
    log().Error(
        engine::text::Format("Cannot spawn '{0}' for client {1}: it is not connected.", o.gameObject().name(), owner));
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
  // The id is taken after all the checks, so a refused spawn uses none up. The fields must be set
  // before WriteSpawn, which reads them from the object.
  o.id_ = nextObjectId++;
  o.owner_ = owner;
  o.isPlayer_ = asPlayer;
  o.destroyWithScene_ = destroyWithScene;
  o.spawned_ = true;
  spawned[o.id_] = engine::Handle<NetObject>(&o);
  if (asPlayer) c.Peer(owner)->playerObject = engine::Handle<NetObject>(&o);
  ByteWriter w;
  WriteSpawn(w, o);
  // The Spawn message goes out before the local OnSpawned hooks run, so whatever a hook sends
  // about this object comes after the message that introduces its id.
  Broadcast(Msg::Spawn, Span(w));
  CallSpawned(o);
  return true;
}

void NetCore::Impl::HostDespawn(NetObject& o, bool destroy, bool immediate) {
  if (!o.spawned_) return;
  ByteWriter w;
  w.WriteVarU64(o.id_);
  w.WriteBool(destroy);
  Broadcast(Msg::Despawn, Span(w));
  DespawnLocal(o, destroy, immediate);
}

std::vector<engine::Handle<NetObject>> NetCore::Impl::CollectSceneObjects() {
  std::vector<engine::Handle<NetObject>> out;
  int i = 0;
  for (auto& root : c.device_.scenes().ActiveScene().roots())
    for (NetObject* o : root->GetComponentsInChildren<NetObject>(true)) {
      // The index is the object's place in a walk over the roots: two NetObjects under the first
      // root and one under the second get 0, 1 and 2. ClientSpawn looks the index up in its own
      // sceneObjects, so the walk must give the same order on both sides.
      o->sceneIndex_ = i++;
      out.emplace_back(o);
    }
  return out;
}

void NetCore::Impl::OnSceneUnloading() {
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

void NetCore::Impl::RunPendingLoad() {
  SceneSync& s = c.scenes_;
  if (s.pendingScene_.empty()) return;
  // The request is taken out before loading, so a failed or throwing load is not tried again on
  // the next call.
  std::string name = std::exchange(s.pendingScene_, {});
  LoadMode mode = s.pendingMode_;
  // OnSceneUnloading reads this flag to tell a networked load from a local scene change, so it is
  // reset on the throwing path too.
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
  // LoadScene goes out before the spawns, because those refer to the new scene's objects by index.
  Broadcast(Msg::LoadScene, Span(w));
  if (!s.hooks.skipSceneObjects)
    for (auto& h : std::vector<engine::Handle<NetObject>>(sceneObjects))
      if (NetObject* o = h.Get(); o && c.running_) HostSpawn(*o, kHostClientId, false, true);
  // A hook run by HostSpawn may have stopped the layer; then neither LoadDone nor SceneLoaded
  // follows.
  if (!c.running_) return;
  ByteWriter done;
  done.WriteBool(false);
  Broadcast(Msg::LoadDone, Span(done));
  s.SceneLoaded.Invoke(kHostClientId, name, mode);
}

std::uint8_t NetCore::Impl::ReadEnum(ByteReader& r, std::uint8_t max) {
  std::uint8_t v = r.ReadU8();
  if (v > max) throw WireError("enum out of range");
  return v;
}

auto NetCore::Impl::ReadAddress(ByteReader& r, SlotKind kind) -> Address {
  std::uint64_t id = r.ReadVarU64();
  std::uint64_t bi = r.ReadVarU64();
  std::uint64_t si = r.ReadVarU64();
  auto it = spawned.find(id);
  NetObject* o = it == spawned.end() ? nullptr : it->second.Get();
  // An unknown or destroyed object yields an empty Address, which callers must check for, whereas
  // a bad index or kind on a live object throws.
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

std::uint32_t NetCore::Impl::TemplateHash() const {
  std::vector<std::string_view> names;
  for (auto& t : c.config_.templates) names.push_back(t.name);
  return protocol::TemplateHash(names);
}

void NetCore::Impl::ClientSpawn(ByteReader& r) {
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
  // The object is not marked spawned until the whole payload has been read. On a mismatch an
  // object built here is destroyed, while a scene-placed one is left in the scene, because built
  // is empty for it.
  try {
    auto& behaviours = o->Behaviours();
    if (r.ReadVarU64() != behaviours.size()) throw WireError("behaviour count differs");
    for (NetBehaviour* b : behaviours) {
      if (r.ReadVarU64() != b->slots_.size()) throw WireError("slot count differs");
      for (NetSlot* s : b->slots_) {
        if (s->kind() != SlotKind::Value && s->kind() != SlotKind::List) continue;
        std::size_t n = r.ReadLength();
        // The sub-reader holds only this slot's n bytes, so a state that is read wrongly cannot
        // shift the slots after it.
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

}  // namespace hummbox::net
