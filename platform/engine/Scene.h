// Scene: a named set of root objects built by a scene builder (the designer data). A device has
// one active scene at a time and one persistent scene for objects kept across loads.
// Prefab: a template that builds an object tree; instantiated, it wakes as a whole.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Event.h"
#include "platform/engine/Math.h"

namespace hummbox::engine {

class Device;
class GameObject;

class Scene {
 public:
  explicit Scene(std::string name);
  ~Scene();
  const std::string& name() const { return name_; }
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

 private:
  friend class Device;
  friend class GameObject;
  friend class SceneManager;
  std::string name_;
  std::vector<std::unique_ptr<GameObject>> roots_;
};

using SceneBuilder = std::function<void(Device&)>;

struct Prefab {
  std::string name;
  // Builds the template's components and children on `root` (already named after the prefab).
  std::function<void(GameObject& root)> build;
};

class SceneManager {
 public:
  explicit SceneManager(Device& device);
  ~SceneManager();

  // Adds a scene to the build: only scenes in the build can be loaded.
  void Register(const std::string& name, SceneBuilder builder);
  bool IsInBuild(const std::string& name) const { return builders_.count(name) > 0; }
  std::vector<std::string> BuildList() const;

  // Replaces the active scene at the start of the next frame. False (and an error logged) when
  // the scene is not in the build.
  bool LoadScene(const std::string& name);
  // Replaces the active scene now.
  bool LoadSceneNow(const std::string& name);
  bool IsLoadPending() const { return !pending_.empty(); }
  void ApplyPendingLoad();

  const std::string& ActiveSceneName() const { return active_->name(); }
  Scene& ActiveScene() { return *active_; }
  Scene& PersistentScene() { return *persistent_; }

  Event<const std::string&> SceneUnloading;  // name of the scene about to go
  Event<const std::string&> SceneLoaded;     // name of the scene just built and awake

 private:
  friend class Device;
  Device& device_;
  std::map<std::string, SceneBuilder> builders_;
  std::unique_ptr<Scene> active_;
  std::unique_ptr<Scene> persistent_;
  std::string pending_;
};

}  // namespace hummbox::engine
