/*
 * Forwards a component's requests to its object and device, which do the work. Enabling and
 * disabling go through the device's activation steps, and routines go to its runner with this
 * component as their owner.
 */
#include "platform/engine/Component.h"

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"

namespace hummbox::engine {

Transform& Component::transform() const { return owner_->transform(); }
Device& Component::device() const { return owner_->device(); }
const std::string& Component::name() const { return owner_->name(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  Device& d = device();
  if (enabled) {
    // On an inactive object only the flag changes; ActivateComponent reads it when it next runs
    // for this component.
    if (owner_->activeInHierarchy()) d.ActivateComponent(this);
  } else {
    d.DeactivateComponent(this);
  }
}

RoutineId Component::StartCoroutine(Routine routine) {
  if (!owner_ || !owner_->activeInHierarchy() || destroying_) {
    device().log().Error("Coroutine couldn't be started because the game object '" + (owner_ ? owner_->name() : "") +
                         "' is inactive!");
    return 0;
  }
  return device().routines().Start(std::move(routine), this);
}

void Component::StopCoroutine(RoutineId id) {
  // 0 stands for no routine, as StartCoroutine returns it after a refusal.
  if (id) device().routines().Stop(id);
}

void Component::StopAllCoroutines() { device().routines().StopAll(this); }

bool Component::IsCoroutineRunning(RoutineId id) const { return id && device().routines().IsRunning(id); }

}  // namespace hummbox::engine
