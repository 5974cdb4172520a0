/*
 * Runs a device's frames and the life of its objects and components. Active, enabled components
 * sit in a list sorted by execution order and age, which each frame walks for Start, Update and
 * LateUpdate. Callbacks may create, disable or destroy things at nearly any point, so changes to
 * that list are parked or leave holes during a walk, and handles show whether an object outlived a
 * callback. Destroy requests gather in a queue that is drained at the end of the frame, and
 * objects under construction wake together when the outermost construction ends.
 */
#include "platform/engine/Device.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/engine/TempFolder.h"

namespace hummbox::engine {

namespace {
// One slot per thread: a device made current on one thread is not current on another.
thread_local Device* tCurrent = nullptr;

}  // namespace

// A non-empty XDG_DATA_HOME wins, then HOME, then the temporary folder. With only HOME=/home/u
// set, the name "p1" gives /home/u/.local/share/hummbox/p1.
DeviceConfig DeviceConfig::ForUser(std::string name) {
  DeviceConfig c;
  c.name = name;
  std::filesystem::path base;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    base = std::filesystem::path(home) / ".local" / "share";
  else
    base = std::filesystem::temp_directory_path();
  c.dataFolder = base / "hummbox" / name;
  c.echoLog = true;
  return c;
}

// Members initialize in the order the class declares them: config_ must stay ahead of all that
// reads it, and clock_ ahead of time_.
Device::Device(DeviceConfig config)
    : config_(std::move(config)),
      clock_(config_.clock ? config_.clock : std::make_shared<SteadyClock>()),
      wallClock_(config_.wallClock ? config_.wallClock : std::make_shared<SystemWallClock>()),
      time_(clock_, config_.realClock),
      random_(config_.seed ? config_.seed : std::random_device{}()) {
  // The variable's presence is enough; its value is not read.
  log_.SetEcho(config_.echoLog || std::getenv("HUMMBOX_LOG_ECHO") != nullptr);
  log_.SetPrefix("[" + config_.name + "] ");
  if (config_.dataFolder.empty()) {
    tempFolder_ = std::make_unique<TempFolder>(config_.name);
    dataFolder_ = tempFolder_->path();
  } else {
    dataFolder_ = config_.dataFolder;
    std::error_code ec;
    std::filesystem::create_directories(dataFolder_, ec);
  }
  prefs_ = std::make_unique<Preferences>(dataFolder_ / "preferences.json", log_);
  app_ = std::make_unique<Application>(config_.appIdentifier, dataFolder_, log_);
  queue_ = std::make_shared<ContinuationQueue>();
  routines_ = std::make_unique<RoutineRunner>(time_, log_);
  DeviceScope scope(*this);
  scenes_ = std::make_unique<SceneManager>(*this);
}

Device::~Device() {
  // OnDisable and OnDestroy run below and may ask for Device::Current().
  DeviceScope scope(*this);
  // Objects first (their OnDisable and OnDestroy may still use services), then the waiting
  // coroutines, then the services, then whatever their going cancelled.
  DestroyScene(*scenes_->active_);
  DestroyScene(*scenes_->persistent_);
  FlushDestroys();
  routines_->DestroyAll();
  queue_->DestroyAll();
  // The newest service goes first, so those added earlier still exist while it is torn down.
  while (!services_.empty()) {
    services_.pop_back();
    queue_->DestroyAll();
  }
  timers_.clear();
  queue_->DestroyAll();
  routines_->DestroyAll();
  instances_.clear();
  scenes_.reset();
  queue_.reset();
  tempFolder_.reset();
}

Device& Device::Current() {
  if (!tCurrent) {
    std::fprintf(stderr, "fatal: no current device (step a device or open a DeviceScope)\n");
    std::abort();
  }
  return *tCurrent;
}

Device* Device::CurrentOrNull() { return tCurrent; }

// Remembers the device that was current, so scopes nest: stepping device B inside a scope of A
// gives A back afterwards.
DeviceScope::DeviceScope(Device& device) : previous_(tCurrent) { tCurrent = &device; }
DeviceScope::~DeviceScope() { tCurrent = previous_; }

// --- the frame -------------------------------------------------------------------------------

template <class F>
void Device::ForEachEnabled(F&& f) {
  // While this is above zero, RegisterUpdate parks new entries and UnregisterUpdate blanks old
  // ones in place, so the index below stays right. It is a count because a callback can start
  // another walk.
  ++iterating_;
  for (std::size_t i = 0; i < updates_.size(); ++i) {
    Component* c = updates_[i].c;
    if (c) f(c);
  }
  --iterating_;
  MergePendingUpdates();
}

void Device::Step() {
  DeviceScope scope(*this);
  time_.BeginFrame();
  scenes_->ApplyPendingLoad();
  RunHooks(FramePhase::Input);
  RunHooks(FramePhase::Network);
  RunHooks(FramePhase::Http);
  RunTimers();

  ForEachEnabled([](Component* c) {
    if (!c->started_) {
      c->started_ = true;
      c->Start();
    }
  });
  ForEachEnabled([](Component* c) {
    // A component enabled during the Start pass was parked and joins the list only after it, so it
    // is not started yet. It is skipped here and in LateUpdate, and gets its Start in the next
    // frame.
    if (c->started_) c->Update();
  });
  routines_->Step(RoutineRunner::Phase::Main);
  queue_->RunPending(log_);
  ForEachEnabled([](Component* c) {
    if (c->started_) c->LateUpdate();
  });
  RunHooks(FramePhase::PreDraw);
  RunHooks(FramePhase::Draw);
  routines_->Step(RoutineRunner::Phase::EndOfFrame);
  RunHooks(FramePhase::EndOfFrame);
  FlushDestroys();
  // Holes are squeezed out once a frame, and never under a walk that is still running, since
  // erasing would shift its positions.
  if (updatesHaveHoles_ && iterating_ == 0) {
    std::erase_if(updates_, [](const UpdateEntry& e) { return e.c == nullptr; });
    updatesHaveHoles_ = false;
  }
}

void Device::RunHooks(FramePhase phase) {
  auto it = hooks_.find(phase);
  if (it == hooks_.end()) return;
  auto snapshot = it->second;  // a hook may add or remove hooks
  for (auto& h : snapshot) {
    auto& live = hooks_[phase];
    // Looks the hook up again by id, so one removed by an earlier hook of this phase does not run.
    // One added meanwhile is not in the snapshot and waits for the phase's next run.
    bool stillThere = std::any_of(live.begin(), live.end(), [&](const Hook& x) { return x.id == h.id; });
    if (!stillThere) continue;
    try {
      h.fn();
    } catch (...) {
      // A throwing hook is logged and the rest still run.
      log_.Exception(std::current_exception());
    }
  }
}

Device::HookId Device::AddFrameHook(FramePhase phase, std::function<void()> hook) {
  HookId id = nextHook_++;
  hooks_[phase].push_back({id, std::move(hook)});
  return id;
}

void Device::RemoveFrameHook(HookId id) {
  for (auto& [phase, list] : hooks_) std::erase_if(list, [id](const Hook& h) { return h.id == id; });
}

// The due time is fixed on the chosen clock: 2 seconds asked for at time 10 is due at 12. It fires
// in RunTimers, so even a delay of 0 waits for that step.
Device::TimerId Device::After(double seconds, bool realtime, std::function<void()> fn) {
  TimerId id = nextTimer_++;
  double now = realtime ? time_.unscaledTime() : time_.time();
  timers_.push_back({id, now + seconds, realtime, std::move(fn)});
  return id;
}

void Device::CancelTimer(TimerId id) {
  std::erase_if(timers_, [id](const Timer& t) { return t.id == id; });
}

void Device::RunTimers() {
  // Due timers leave the list before any of them runs, so a callback can call After or CancelTimer
  // without disturbing this loop. They run in the order they were added, not by due time.
  std::vector<Timer> due;
  for (auto it = timers_.begin(); it != timers_.end();) {
    double now = it->realtime ? time_.unscaledTime() : time_.time();
    // The margin absorbs rounding in the times: a timer due at 0.3 fires at 0.29999999 instead of
    // a frame late.
    if (now + 1e-7 >= it->due) {
      due.push_back(std::move(*it));
      it = timers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto& t : due) {
    try {
      t.fn();
    } catch (...) {
      log_.Exception(std::current_exception());
    }
  }
}

void Device::NotifyFocus(bool focused) {
  DeviceScope scope(*this);
  ForEachEnabled([focused](Component* c) { c->OnApplicationFocus(focused); });
}
void Device::NotifyPause(bool paused) {
  DeviceScope scope(*this);
  ForEachEnabled([paused](Component* c) { c->OnApplicationPause(paused); });
}
void Device::NotifyQuit() {
  DeviceScope scope(*this);
  ForEachEnabled([](Component* c) { c->OnApplicationQuit(); });
}

std::size_t Device::ActiveComponentCount() const {
  // Parked entries count as active; holes do not.
  std::size_t n = pendingUpdates_.size();
  for (auto& e : updates_)
    if (e.c) ++n;
  return n;
}

// --- components ------------------------------------------------------------------------------

void Device::RegisterUpdate(Component* c) {
  // The order is stored so that UnregisterUpdate searches with the same key even if
  // ExecutionOrder() later answers differently.
  c->regOrder_ = c->ExecutionOrder();
  UpdateEntry e{c->regOrder_, c->seq_, c};
  if (iterating_ > 0) {
    pendingUpdates_.push_back(e);
    return;
  }
  auto pos = std::upper_bound(updates_.begin(), updates_.end(), e, [](const UpdateEntry& a, const UpdateEntry& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  updates_.insert(pos, e);
}

void Device::UnregisterUpdate(Component* c) {
  UpdateEntry key{c->regOrder_, c->seq_, nullptr};
  auto pos = std::lower_bound(updates_.begin(), updates_.end(), key, [](const UpdateEntry& a, const UpdateEntry& b) {
    return a.order != b.order ? a.order < b.order : a.seq < b.seq;
  });
  // A component disabled and enabled again within a frame has its old hole before its new
  // entry under the same key: look past the holes.
  for (; pos != updates_.end() && pos->order == key.order && pos->seq == key.seq; ++pos) {
    if (pos->c == c) {
      pos->c = nullptr;
      updatesHaveHoles_ = true;
      break;
    }
  }
  // The component may have been enabled during the current walk and still be parked.
  std::erase_if(pendingUpdates_, [c](const UpdateEntry& e) { return e.c == c; });
}

void Device::MergePendingUpdates() {
  if (iterating_ > 0 || pendingUpdates_.empty()) return;
  auto pending = std::move(pendingUpdates_);
  pendingUpdates_.clear();
  for (auto& e : pending)
    if (e.c) RegisterUpdate(e.c);
}

void Device::AttachComponent(GameObject& owner, std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->owner_ = &owner;
  // Numbers rise with creation, so among equal execution orders the older component runs first.
  raw->seq_ = nextSeq_++;
  owner.components_.push_back(std::move(c));
  owner.ForgetLookups();
  MarkHierarchyChanged();
  // Under construction the component is only noted; EndConstruction wakes it once the whole group
  // is built.
  if (constructionDepth_ > 0) {
    raw->pendingConstruction_ = true;
    constructed_.emplace_back(raw);
    return;
  }
  if (owner.activeInHierarchy()) ActivateComponent(raw);
}

// Safe to call again for an awake or enabled component: Awake and OnEnable each run only when
// their flag is still unset. The flags are set before the callbacks, so a nested call does not
// repeat them.
void Device::ActivateComponent(Component* c) {
  if (c->destroying_ || c->pendingConstruction_) return;
  Handle<Component> h(c);
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    // Awake may have destroyed this very component; the handle tells without touching freed
    // memory.
    if (!h || c->destroying_) return;
  }
  // Tested after Awake, which may have disabled the component, deactivated its object or already
  // enabled it through a nested call.
  if (c->enabled_ && !c->onEnabled_ && c->gameObject().activeInHierarchy()) {
    c->onEnabled_ = true;
    MarkHierarchyChanged();
    // Registered before OnEnable, so a component that disables itself there finds its entry to
    // remove.
    RegisterUpdate(c);
    c->OnEnable();
  }
}

void Device::DeactivateComponent(Component* c) {
  if (!c->onEnabled_) return;
  c->onEnabled_ = false;
  MarkHierarchyChanged();
  UnregisterUpdate(c);
  c->OnDisable();
}

void Device::ActivateTree(GameObject* g) {
  if (!g->activeInHierarchy()) return;
  Handle<GameObject> gh(g);
  // Works on handles to a copy of the list, as callbacks may add or destroy components. Ones added
  // meanwhile are activated by AttachComponent.
  std::vector<Handle<Component>> comps(g->components_.begin(), g->components_.end());
  for (auto& ch : comps) {
    if (Component* c = ch.Get()) ActivateComponent(c);
    // Stops when a callback destroyed or deactivated the object, so the rest does not wake under
    // it.
    if (!gh || !g->activeInHierarchy()) return;
  }
  std::vector<Handle<GameObject>> kids;
  for (auto& k : g->children_) kids.emplace_back(k.get());
  for (auto& k : kids)
    if (GameObject* kg = k.Get()) ActivateTree(kg);
}

void Device::DeactivateTree(GameObject* g) {
  Handle<GameObject> gh(g);
  std::vector<Handle<Component>> comps(g->components_.begin(), g->components_.end());
  for (auto& ch : comps) {
    if (Component* c = ch.Get()) {
      DeactivateComponent(c);
      // Disabling a single component does not stop its routines, but deactivating its object does,
      // even for components already disabled.
      routines_->StopAll(c);
    }
  }
  if (!gh) return;
  std::vector<Handle<GameObject>> kids;
  for (auto& k : g->children_) kids.emplace_back(k.get());
  for (auto& k : kids)
    if (GameObject* kg = k.Get(); kg && kg->activeSelf_) DeactivateTree(kg);
}

void Device::EndConstruction() {
  // Only the outermost End wakes anything, so a prefab built inside another waits for the whole.
  if (--constructionDepth_ > 0) return;
  // Moved out first, since an Awake below may open a construction of its own that fills the list
  // anew.
  auto built = std::move(constructed_);
  constructed_.clear();
  // All marks are cleared before the first Awake, because ActivateComponent ignores a component
  // that still carries one, even when another's Awake enables it.
  for (auto& h : built)
    if (Component* c = h.Get()) c->pendingConstruction_ = false;
  // Stable, so equal orders keep creation order: orders 0, -5, 0 wake as second, first, third.
  std::stable_sort(built.begin(), built.end(), [](const Handle<Component>& a, const Handle<Component>& b) {
    int oa = a ? a->ExecutionOrder() : 0, ob = b ? b->ExecutionOrder() : 0;
    return oa < ob;
  });
  for (auto& h : built)
    if (Component* c = h.Get(); c && c->gameObject().activeInHierarchy()) ActivateComponent(c);
}

// --- objects ---------------------------------------------------------------------------------

Scene& Device::TargetScene() { return building_ ? *building_ : *scenes_->active_; }

// The parent's child list or the scene's root list owns the object; the returned pointer does not.
// Only a root gets its scene set here.
GameObject* Device::CreateObject(std::string name, GameObject* parent) {
  auto g = std::make_unique<GameObject>(*this, std::move(name));
  GameObject* raw = g.get();
  MarkHierarchyChanged();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(g));
  } else {
    Scene& s = TargetScene();
    raw->scene_ = &s;
    s.roots_.push_back(std::move(g));
  }
  return raw;
}

GameObject* Device::Instantiate(const Prefab& prefab, GameObject* parent, Vec3 position, Quat rotation) {
  BeginConstruction();
  GameObject* root = CreateObject(prefab.name, parent);
  try {
    if (prefab.build) prefab.build(*root);
  } catch (...) {
    // Keeps the depth balanced when build throws; otherwise later components would stay parked and
    // never wake.
    EndConstruction();
    throw;
  }
  // Placed before EndConstruction, so Awake and OnEnable already see the final position and
  // rotation.
  root->transform().SetPosition(position);
  root->transform().SetRotation(rotation);
  Handle<GameObject> h(root);
  EndConstruction();
  // Null when the object was destroyed while waking.
  return h.Get();
}

// Searches one root and all below it before the next, so a deep match under the first root beats a
// later root of that name.
GameObject* Device::FindObjectByName(std::string_view name) const {
  for (Scene* s : {scenes_->active_.get(), scenes_->persistent_.get()})
    for (auto& root : s->roots_) {
      if (root->name() == name) return root.get();
      if (GameObject* g = root->FindDeep(name)) return g;
    }
  return nullptr;
}

void Device::Destroy(GameObject* object) {
  // Queued as a handle: a repeated request, or an object freed earlier with its parent, reads as
  // null in FlushDestroys and is skipped.
  if (object) deferredDestroys_.emplace_back(object);
}
void Device::Destroy(Component* component) {
  if (component) deferredDestroys_.emplace_back(component);
}

template <class T>
void Device::DestroyImmediateImpl(T* doomed) {
  if (!doomed || doomed->destroying_) return;
  // Within a running destruction the request is queued, so the lists being torn down are not
  // changed underneath it.
  if (destroyDepth_ > 0) {
    deferredDestroys_.emplace_back(doomed);
    return;
  }
  DestroyNow(doomed);
  FlushDestroys();
}

void Device::DestroyImmediate(GameObject* object) { DestroyImmediateImpl(object); }
void Device::DestroyImmediate(Component* component) { DestroyImmediateImpl(component); }

void Device::FlushDestroys() {
  if (destroyDepth_ > 0) return;
  // Repeats until nothing is left, because an OnDestroy may queue more. Each batch is moved out
  // first, since growing the vector during the loop would invalidate it.
  while (!deferredDestroys_.empty()) {
    auto list = std::move(deferredDestroys_);
    deferredDestroys_.clear();
    for (auto& h : list) {
      Object* o = h.Get();
      if (!o) continue;
      if (auto* g = dynamic_cast<GameObject*>(o))
        DestroyNow(g);
      else if (auto* c = dynamic_cast<Component*>(o))
        DestroyNow(c);
    }
  }
}

namespace {
// Lists a parent before its children, the order in which DestroyNow calls them.
void CollectTree(GameObject* g, std::vector<Handle<GameObject>>& out) {
  out.emplace_back(g);
  for (auto& k : g->children()) CollectTree(k.get(), out);
}
}  // namespace

void Device::DestroyNow(Component* c) {
  if (c->destroying_) return;
  ++destroyDepth_;
  Handle<Component> h(c);
  DeactivateComponent(c);
  routines_->StopAll(c);
  // Set after OnDisable and before OnDestroy: from here on ActivateComponent and StartCoroutine
  // refuse this component.
  c->destroying_ = true;
  c->owner_->ForgetLookups();
  MarkHierarchyChanged();
  if (c->awoken_) c->OnDestroy();
  routines_->StopAll(c);
  --destroyDepth_;
  if (!h) return;
  // DeactivateComponent removed the entry if there was one; this catches a component enabled again
  // during the callbacks, which would leave a dangling pointer in the update list.
  UnregisterUpdate(c);
  auto& list = c->owner_->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
  if (it != list.end()) {
    // Taken out of the list before it is freed, so its destructor does not run while the list is
    // being changed.
    std::unique_ptr<Component> doomed = std::move(*it);
    list.erase(it);
    doomed.reset();
  }
}

// Works in passes over the whole tree: mark the objects, disable their components, then call
// OnDestroy, and free last. An OnDestroy can therefore still reach its parent and children, which
// are freed together afterwards.
void Device::DestroyNow(GameObject* g) {
  if (g->destroying_) return;
  ++destroyDepth_;
  std::vector<Handle<GameObject>> tree;
  CollectTree(g, tree);
  MarkHierarchyChanged();
  // Marked up front, so another destroy request for any object of the tree returns at once.
  for (auto& oh : tree)
    if (GameObject* o = oh.Get()) o->destroying_ = true;
  for (auto& oh : tree) {
    GameObject* o = oh.Get();
    if (!o) continue;
    std::vector<Handle<Component>> comps(o->components_.begin(), o->components_.end());
    for (auto& ch : comps)
      if (Component* c = ch.Get()) {
        DeactivateComponent(c);
        routines_->StopAll(c);
      }
  }
  for (auto& oh : tree) {
    GameObject* o = oh.Get();
    if (!o) continue;
    std::vector<Handle<Component>> comps(o->components_.begin(), o->components_.end());
    for (auto& ch : comps)
      if (Component* c = ch.Get()) {
        c->destroying_ = true;
        o->ForgetLookups();
        if (c->awoken_) c->OnDestroy();
        routines_->StopAll(c);
        UnregisterUpdate(c);
      }
  }
  --destroyDepth_;
  // Detach and free the whole tree.
  auto& siblings = g->Siblings();
  auto it = std::find_if(siblings.begin(), siblings.end(), [g](const auto& p) { return p.get() == g; });
  if (it != siblings.end()) {
    std::unique_ptr<GameObject> doomed = std::move(*it);
    siblings.erase(it);
    doomed.reset();
  }
}

void Device::DestroyScene(Scene& scene) {
  while (!scene.roots_.empty()) {
    // Read afresh each time, as callbacks may add or remove roots.
    GameObject* last = scene.roots_.back().get();
    if (last->destroying_) {
      // DestroyNow returns at once for a marked root and would leave it in the list, so the loop
      // would never end; it is freed here instead.
      scene.roots_.pop_back();
      continue;
    }
    DestroyNow(last);
  }
  FlushDestroys();
}

// Moves the whole tree's root, even when given a child. Only ownership passes between the root
// lists, so pointers to the objects stay valid, and a root that is already persistent is left
// alone.
void Device::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  GameObject* root = object->Root();
  Scene* from = root->scene_;
  Scene* to = scenes_->persistent_.get();
  if (from == to || !from) return;
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(), [root](const auto& p) { return p.get() == root; });
  if (it == from->roots_.end()) return;
  std::unique_ptr<GameObject> moved = std::move(*it);
  from->roots_.erase(it);
  moved->scene_ = to;
  to->roots_.push_back(std::move(moved));
  MarkHierarchyChanged();
}

}  // namespace hummbox::engine
