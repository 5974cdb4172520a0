// Singleton: the per-device Instance pattern of long-lived services.
//
//   Foo* Foo::Instance() { return engine::CurrentInstance<Foo>(); }
//   void Foo::Awake() { if (!engine::ClaimPersistentInstance(this)) return; ... }
//   void Foo::OnDestroy() { device().ClearInstance(this); }
#pragma once

#include "platform/engine/Device.h"

namespace hummbox::engine {

// The current device's instance of T, or none (no device current, none set, or destroyed).
template <class T>
T* CurrentInstance() {
  Device* device = Device::CurrentOrNull();
  return device ? device->GetInstance<T>() : nullptr;
}

// The first copy on a device stays and is kept across scene loads; a later copy destroys its own
// object and answers false.
template <class T>
bool ClaimPersistentInstance(T* self) {
  Device& device = self->device();
  if (T* existing = device.template GetInstance<T>(); existing && existing != self) {
    device.Destroy(&self->gameObject());
    return false;
  }
  device.SetInstance(self);
  device.DontDestroyOnLoad(&self->gameObject());
  return true;
}

}  // namespace hummbox::engine
