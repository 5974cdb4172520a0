/*
 * Keeps scene builders by name and replaces the active scene by running one of them. LoadScene
 * only checks and records a name, ApplyPendingLoad carries the request out later, and LoadSceneNow
 * does the swap at once.
 */
#include "platform/engine/Scene.h"

#include "platform/engine/Device.h"

namespace hummbox::engine {

Scene::Scene(std::string name) : name_(std::move(name)) {}
Scene::~Scene() = default;

SceneManager::SceneManager(Device& device)
    : device_(device), active_(std::make_unique<Scene>("")), persistent_(std::make_unique<Scene>("DontDestroyOnLoad")) {}

SceneManager::~SceneManager() = default;

void SceneManager::Register(const std::string& name, SceneBuilder builder) { builders_[name] = std::move(builder); }

std::vector<std::string> SceneManager::BuildList() const {
  std::vector<std::string> out;
  for (auto& [name, b] : builders_) out.push_back(name);
  return out;
}

bool SceneManager::LoadScene(const std::string& name) {
  if (!IsInBuild(name)) {
    device_.log().Error("Scene '" + name +
                        "' couldn't be loaded because it has not been added to the build settings.");
    return false;
  }
  // A later request before the load is applied replaces this one.
  pending_ = name;
  return true;
}

void SceneManager::ApplyPendingLoad() {
  if (pending_.empty()) return;
  std::string name = std::move(pending_);
  // Emptied before loading, so a request made by the builder is kept for the next call.
  pending_.clear();
  LoadSceneNow(name);
}

bool SceneManager::LoadSceneNow(const std::string& name) {
  auto it = builders_.find(name);
  if (it == builders_.end()) {
    device_.log().Error("Scene '" + name +
                        "' couldn't be loaded because it has not been added to the build settings.");
    return false;
  }
  // A copy, so the builder may register its own name again while it runs.
  SceneBuilder builder = it->second;
  // Announced before destruction, while the old scene still exists.
  SceneUnloading.Invoke(active_->name());
  device_.DestroyScene(*active_);
  active_ = std::make_unique<Scene>(name);
  device_.MarkHierarchyChanged();
  device_.building_ = active_.get();
  device_.BeginConstruction();
  try {
    builder(device_);
  } catch (...) {
    // Undoes the construction state before rethrowing; the new scene stays active, but SceneLoaded
    // is not raised.
    device_.building_ = nullptr;
    device_.EndConstruction();
    throw;
  }
  device_.building_ = nullptr;
  device_.EndConstruction();
  SceneLoaded.Invoke(name);
  return true;
}

}  // namespace hummbox::engine
