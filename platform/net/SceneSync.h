// SceneSync: networked scene loading. The host loads a scene by name for every peer; clients
// never load networked scenes themselves. A late joiner is synchronized: it loads the host's
// networked scene, spawns every spawned object with its current values, then reports back.
//
// LoadForAll answers at once; the load itself runs at the start of the host's next network
// step, so that the caller's objects are not destroyed under it. Then, on the host: its scene
// objects are despawned and destroyed, the scene is built with scenes().LoadSceneNow, its
// NetObjects are spawned, and SceneLoaded(0, name, mode) fires. Each client does the same on
// the host's word and reports SceneLoaded(id, ...) to the host, where the event fires again.
#pragma once

#include <optional>
#include <string>

#include "platform/engine/Event.h"
#include "platform/net/NetTypes.h"

namespace hummbox::net {

class NetCore;

class SceneSync {
 public:
  explicit SceneSync(NetCore& core) : core_(core) {}

  // Host only: loads `name` on every peer.
  SceneLoadStatus LoadForAll(const std::string& name, LoadMode mode = LoadMode::Single);
  // The networked scene in force ("" before the first networked load).
  const std::string& ActiveNetworkScene() const { return activeScene_; }
  bool IsLoading() const { return !pendingScene_.empty(); }

  // On the host for every peer (its own id 0 included); on a client for its own load.
  engine::Event<ClientId, std::string, LoadMode> SceneLoaded;
  // On the host when a late joiner has finished synchronizing.
  engine::Event<ClientId> PeerSynced;

  // Test hooks.
  struct Hooks {
    std::optional<SceneLoadStatus> answer;  // LoadForAll answers this without loading
    bool skipSceneObjects = false;          // the host spawns no scene-placed objects
  } hooks;

 private:
  friend class NetCore;
  NetCore& core_;
  std::string activeScene_;
  std::string pendingScene_;
  LoadMode pendingMode_ = LoadMode::Single;
};

}  // namespace hummbox::net
