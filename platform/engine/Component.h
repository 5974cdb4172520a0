// Component: behaviour attached to a scene object. The device calls, in this order of a
// component's life: Awake (when its object is first active), OnEnable (each time it becomes
// active and enabled), Start (once, before its first Update), Update and LateUpdate (each frame
// while active and enabled), OnDisable, OnDestroy (when destroyed, if it was ever awake).
// OnApplicationFocus/Pause/Quit reach every active, enabled component.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"

namespace hummbox::engine {

class Device;
class GameObject;
class Transform;

class Component : public Object {
 public:
  ~Component() override = default;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Device& device() const;
  const std::string& name() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const { return onEnabled_; }

  // Components with a lower order wake, start and update before others (0 by default).
  virtual int ExecutionOrder() const { return 0; }

  // Starts a routine owned by this component; logs an error and does nothing when the object
  // is inactive. Returns 0 when the routine ended within its first step.
  RoutineId StartCoroutine(Routine routine);
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();
  bool IsCoroutineRunning(RoutineId id) const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*focused*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class GameObject;
  friend class Device;
  GameObject* owner_ = nullptr;
  std::uint64_t seq_ = 0;
  int regOrder_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool onEnabled_ = false;
  bool pendingConstruction_ = false;
  bool destroying_ = false;
};

}  // namespace hummbox::engine
