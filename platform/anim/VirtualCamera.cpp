/*
 * Eases the rig's own node toward its target once per late update, then copies that node's pose to
 * the main camera when no active rig has a higher priority. A forced pose skips the easing but
 * ends in the same test and copy.
 */
#include "platform/anim/VirtualCamera.h"

#include <cmath>

#include "platform/anim/Camera.h"
#include "platform/engine/Device.h"

namespace hummbox::anim {

void VirtualCamera::SetTrackingTarget(engine::Transform* target) {
  target_ = target ? engine::Handle<engine::GameObject>(&target->gameObject()) : engine::Handle<engine::GameObject>();
}

engine::Transform* VirtualCamera::trackingTarget() const {
  engine::GameObject* g = target_.Get();
  return g ? &g->transform() : nullptr;
}

void VirtualCamera::ForceCameraPosition(engine::Vec3 position, engine::Quat rotation) {
  transform().SetPositionAndRotation(position, rotation);
  if (IsLive()) DriveMainCamera();
}

bool VirtualCamera::IsLive() const {
  if (!isActiveAndEnabled()) return false;
  for (VirtualCamera* other : device().FindObjectsOfTypeCached<VirtualCamera>())
    if (other != this && other->isActiveAndEnabled() && other->priority > priority) return false;
  return true;
}

void VirtualCamera::LateUpdate() {
  if (engine::Transform* t = trackingTarget()) {
    engine::Vec3 goal = t->position() + followOffset;
    engine::Vec3 now = transform().position();
    float dt = device().time().deltaTime();
    // Exponential approach: `damping` is the time to close about two thirds of the gap.
    float k = damping > 0 ? 1 - std::exp(-dt / damping) : 1;
    // With damping 0.5 and a step of 0.5 s, k is about 0.63, so a gap of 10 shrinks to about 3.7.
    transform().SetPosition(now + (goal - now) * k);
  }
  // Comes after the move, so the main camera gets this frame's pose.
  if (IsLive()) DriveMainCamera();
}

void VirtualCamera::DriveMainCamera() {
  if (Camera* main = Camera::Main(); main && &main->gameObject() != &gameObject())
    main->transform().SetPositionAndRotation(transform().position(), transform().rotation());
}

}  // namespace hummbox::anim
