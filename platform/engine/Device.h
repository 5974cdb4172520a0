// Device: one phone's world. It owns the objects and scenes, the clock and frame times, the
// queue of task continuations, routines, random numbers, log, preferences, the application
// facts, and the services that other layers attach (network, audio, screen, backend clients).
//
// Several devices may live in one process; they are stepped in turn on one thread, and the
// device being stepped is the current one (Device::Current()). Game state is never process-wide:
// a class's static Instance lives in a per-device slot (GetInstance/SetInstance).
//
// One frame, in this order:
//   1. a scene load asked for during the previous frame is carried out
//   2. hooks of FramePhase::Input      (window events, pointer and keyboard)
//   3. hooks of FramePhase::Network    (messages, replicated changes, connects and disconnects)
//   4. hooks of FramePhase::Http       (finished requests)
//   5. timers that are due (Delay and After)
//   6. Start of new components, then Update of every active, enabled component
//   7. routines
//   8. task continuations queued before this step
//   9. LateUpdate
//  10. hooks of FramePhase::PreDraw    (audio mixing, mesh rebuilds)
//  11. hooks of FramePhase::Draw
//  12. routines waiting for the end of the frame
//  13. hooks of FramePhase::EndOfFrame, then objects destroyed during the frame go
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Application.h"
#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Preferences.h"
#include "platform/engine/Random.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/engine/Time.h"

namespace hummbox::engine {

class TempFolder;

// A per-device service of another layer (network manager, audio system, screen, ...).
class Service {
 public:
  virtual ~Service() = default;
};

enum class FramePhase { Input, Network, Http, PreDraw, Draw, EndOfFrame };

struct DeviceConfig {
  std::string name = "device";                     // shown in log lines and folder names
  std::string appIdentifier = "com.hummbox.game";  // the application identifier
  std::filesystem::path dataFolder;                // empty: a fresh temporary folder, removed at the end
  std::shared_ptr<const Clock> clock;              // null: the machine's steady clock
  std::shared_ptr<const Clock> realClock;          // what Time::RealtimeNow reads; null: `clock`
  std::shared_ptr<const WallClock> wallClock;      // null: the machine's UTC clock
  std::uint32_t seed = 0;                          // 0: seeded from the machine
  bool echoLog = false;                            // also print log lines to standard error

  // A device for a person playing on this machine: data under the user's data folder.
  static DeviceConfig ForUser(std::string name);
};

class Device {
 public:
  explicit Device(DeviceConfig config = {});
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  static Device& Current();
  static Device* CurrentOrNull();

  // Runs one frame (see the order above) with this device current.
  void Step();

  const std::string& name() const { return config_.name; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Log& log() { return log_; }
  Random& random() { return random_; }
  Preferences& prefs() { return *prefs_; }
  Application& app() { return *app_; }
  SceneManager& scenes() { return *scenes_; }
  RoutineRunner& routines() { return *routines_; }
  const WallClock& wallClock() const { return *wallClock_; }
  const std::shared_ptr<ContinuationQueue>& continuationQueue() const { return queue_; }

  // Objects --------------------------------------------------------------------------------
  GameObject* CreateObject(std::string name, GameObject* parent = nullptr);
  // Builds a template under `parent` at a world position and rotation; it wakes as a whole.
  GameObject* Instantiate(const Prefab& prefab, GameObject* parent = nullptr, Vec3 position = {},
                          Quat rotation = Quat::Identity());
  // Destroys at the end of the current frame.
  void Destroy(GameObject* object);
  void Destroy(Component* component);
  // Destroys now (deferred to the end of the ongoing destruction when called from within one).
  void DestroyImmediate(GameObject* object);
  void DestroyImmediate(Component* component);
  void FlushDestroys();
  // Keeps an object (its root) across scene loads.
  void DontDestroyOnLoad(GameObject* object);

  // The first component of a type in the active scene, then the persistent one, in hierarchy
  // order; inactive objects only when asked.
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (Scene* s : {scenes_->active_.get(), scenes_->persistent_.get()})
      for (auto& root : s->roots_)
        if (T* t = root->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (Scene* s : {scenes_->active_.get(), scenes_->persistent_.get()})
      for (auto& root : s->roots_)
        for (T* t : root->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
    return out;
  }
  // FindObjectsOfType<T>() of the active objects, kept while the hierarchy version stands: for
  // what components ask every frame. The list holds until the next call.
  template <class T>
  const std::vector<T*>& FindObjectsOfTypeCached() const {
    ObjectsOfType<T>* found = nullptr;
    for (auto& c : typeCaches_)
      if (c->key == &ObjectsOfType<T>::id) found = static_cast<ObjectsOfType<T>*>(c.get());
    if (!found) {
      auto made = std::make_unique<ObjectsOfType<T>>();
      found = made.get();
      typeCaches_.push_back(std::move(made));
    }
    if (found->version != hierarchyVersion_) {
      found->items = FindObjectsOfType<T>();
      found->version = hierarchyVersion_;
    }
    return found->items;
  }
  GameObject* FindObjectByName(std::string_view name) const;

  // Counts changes to what screens lay out from: objects made, destroyed, moved among parents or
  // siblings, shown or hidden, components added, removed, enabled or disabled, transform scales.
  // Caches keyed by it are valid while it stands still.
  std::uint64_t hierarchyVersion() const { return hierarchyVersion_; }
  void MarkHierarchyChanged() { ++hierarchyVersion_; }

  // Construction: objects and components made between Begin and End wake together at End.
  void BeginConstruction() { ++constructionDepth_; }
  void EndConstruction();

  // Per-device Instance slots: a destroyed instance reads as none.
  template <class T>
  T* GetInstance() const {
    auto it = instances_.find(std::type_index(typeid(T)));
    return it == instances_.end() ? nullptr : static_cast<T*>(it->second.Get());
  }
  template <class T>
  void SetInstance(T* instance) {
    instances_[std::type_index(typeid(T))] = Handle<Object>(instance);
  }
  // Clears the slot only when it still holds `instance`.
  template <class T>
  void ClearInstance(T* instance) {
    auto it = instances_.find(std::type_index(typeid(T)));
    if (it != instances_.end() && (it->second.Get() == instance || !it->second)) instances_.erase(it);
  }

  // Services -----------------------------------------------------------------------------
  template <class T>
  T* FindService() const {
    for (auto& [type, s] : services_)
      if (type == std::type_index(typeid(T))) return static_cast<T*>(s.get());
    return nullptr;
  }
  template <class T, class... A>
  T& AddService(A&&... args) {
    auto s = std::make_unique<T>(std::forward<A>(args)...);
    T& ref = *s;
    services_.emplace_back(std::type_index(typeid(T)), std::move(s));
    return ref;
  }
  template <class T>
  T& GetOrAddService() {
    if (T* s = FindService<T>()) return *s;
    return AddService<T>();
  }

  // Frame hooks and timers ----------------------------------------------------------------
  using HookId = std::uint64_t;
  HookId AddFrameHook(FramePhase phase, std::function<void()> hook);
  void RemoveFrameHook(HookId id);
  using TimerId = std::uint64_t;
  TimerId After(double seconds, bool realtime, std::function<void()> fn);
  void CancelTimer(TimerId id);

  // Application notifications, sent to every active, enabled component.
  void NotifyFocus(bool focused);
  void NotifyPause(bool paused);
  void NotifyQuit();

  // The component registry's view, for tests and tools.
  std::size_t ActiveComponentCount() const;

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneManager;

  struct UpdateEntry {
    int order;
    std::uint64_t seq;
    Component* c;
  };
  struct Hook {
    HookId id;
    std::function<void()> fn;
  };
  struct Timer {
    TimerId id;
    double due;
    bool realtime;
    std::function<void()> fn;
  };

  void AttachComponent(GameObject& owner, std::unique_ptr<Component> c);
  void ActivateComponent(Component* c);
  void DeactivateComponent(Component* c);
  void ActivateTree(GameObject* g);
  void DeactivateTree(GameObject* g);
  void RegisterUpdate(Component* c);
  void UnregisterUpdate(Component* c);
  void MergePendingUpdates();
  void RunHooks(FramePhase phase);
  void RunTimers();
  template <class T>
  void DestroyImmediateImpl(T* doomed);
  void DestroyNow(GameObject* g);
  void DestroyNow(Component* c);
  void DestroyScene(Scene& scene);
  Scene& TargetScene();
  template <class F>
  void ForEachEnabled(F&& f);

  DeviceConfig config_;
  std::unique_ptr<TempFolder> tempFolder_;  // the data folder, when the config gave none
  std::filesystem::path dataFolder_;
  std::shared_ptr<const Clock> clock_;
  std::shared_ptr<const WallClock> wallClock_;
  Time time_;
  Log log_;
  Random random_;
  std::unique_ptr<Preferences> prefs_;
  std::unique_ptr<Application> app_;
  std::shared_ptr<ContinuationQueue> queue_;
  std::unique_ptr<RoutineRunner> routines_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::pair<std::type_index, std::unique_ptr<engine::Service>>> services_;
  std::unordered_map<std::type_index, Handle<Object>> instances_;

  std::vector<UpdateEntry> updates_;
  std::vector<UpdateEntry> pendingUpdates_;
  int iterating_ = 0;
  bool updatesHaveHoles_ = false;
  std::uint64_t nextSeq_ = 1;
  std::uint64_t hierarchyVersion_ = 1;
  struct TypeCache {
    explicit TypeCache(const void* k) : key(k) {}
    virtual ~TypeCache() = default;
    const void* key;
    std::uint64_t version = 0;
  };
  template <class T>
  struct ObjectsOfType final : TypeCache {
    static constexpr char id = 0;
    ObjectsOfType() : TypeCache(&id) {}
    std::vector<T*> items;
  };
  mutable std::vector<std::unique_ptr<TypeCache>> typeCaches_;

  int constructionDepth_ = 0;
  std::vector<Handle<Component>> constructed_;
  int destroyDepth_ = 0;
  std::vector<Handle<Object>> deferredDestroys_;

  std::map<FramePhase, std::vector<Hook>> hooks_;
  HookId nextHook_ = 1;
  std::vector<Timer> timers_;
  TimerId nextTimer_ = 1;
  Scene* building_ = nullptr;
};

// Makes a device current for a scope (tests set up objects this way outside a frame).
class DeviceScope {
 public:
  explicit DeviceScope(Device& device);
  ~DeviceScope();
  DeviceScope(const DeviceScope&) = delete;

 private:
  Device* previous_;
};

}  // namespace hummbox::engine
