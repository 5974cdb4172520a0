// NetObject: makes an object and its NetBehaviours (on it and below it) known on every peer.
//
// Two kinds:
//   - scene-placed: part of a scene's build. The host spawns them when it loads the scene for
//     everyone (SceneSync::LoadForAll); clients, which load the same scene, find them in the
//     same hierarchy order and spawn them with the host's values. Late joiners do the same while
//     they synchronize.
//   - dynamic: built from a template listed in NetConfig::templates, with
//     device.Instantiate(prefab, ...) or NetObject::Instantiate, then spawned by the host
//     (Spawn, SpawnWithOwnership or SpawnAsPlayer). Clients build the same template by name.
//
// Only the host spawns and despawns. A spawned object that is destroyed on the host is
// despawned everywhere first; objects spawned with destroyWithScene go with the scene.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/net/NetTypes.h"

namespace hummbox::net {

class NetBehaviour;
class NetCore;

class NetObject : public engine::Component {
 public:
  using Id = std::uint64_t;

  // Builds `prefab` on the current device (not yet spawned) and returns its NetObject, or none
  // (with an error logged) when the template has no NetObject on its root.
  static NetObject* Instantiate(const engine::Prefab& prefab, engine::Vec3 position = {},
                                engine::Quat rotation = engine::Quat::Identity());

  // Host only. Each returns false (with an error logged) when the object cannot be spawned:
  // the layer is not running as host, the object is spawned already, or it is a dynamic object
  // whose template is not in NetConfig::templates.
  bool Spawn(bool destroyWithScene = true);
  bool SpawnWithOwnership(ClientId owner, bool destroyWithScene = true);
  // Spawns as `owner`'s player object: Peer(owner)->playerObject on every peer.
  bool SpawnAsPlayer(ClientId owner, bool destroyWithScene = true);
  // Host only: despawns on every peer; `destroy` also destroys the object everywhere.
  void Despawn(bool destroy = true);

  bool IsSpawned() const { return spawned_; }
  Id NetworkObjectId() const { return id_; }
  ClientId OwnerClientId() const { return owner_; }
  bool IsOwner() const;
  bool IsPlayerObject() const { return isPlayer_; }
  bool IsLocalPlayer() const;
  bool IsSceneObject() const { return sceneIndex_ >= 0; }
  bool DestroyWithScene() const { return destroyWithScene_; }
  // The template this object was built from ("" for a scene-placed object).
  const std::string& TemplateName() const { return templateName_; }

  // Its behaviours in wire order (hierarchy order, skipping those under a nested NetObject).
  const std::vector<NetBehaviour*>& Behaviours();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  friend class NetCore;
  friend class NetBehaviour;
  void CollectBehaviours();
  bool SpawnInternal(ClientId owner, bool asPlayer, bool destroyWithScene);

  Id id_ = 0;
  ClientId owner_ = kHostClientId;
  bool spawned_ = false;
  bool isPlayer_ = false;
  bool destroyWithScene_ = true;
  int sceneIndex_ = -1;  // position among the scene's NetObjects; -1 for dynamic objects
  std::string templateName_;
  std::vector<NetBehaviour*> behaviours_;
  bool collected_ = false;
};

}  // namespace hummbox::net
