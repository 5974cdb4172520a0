// VirtualCamera: a rig that follows a tracking target and drives the main camera. Each late
// update it moves its own node to the target's world position plus `followOffset` (easing in
// with `damping` seconds, 0 = at once), then puts the main camera at its pose when it is the live
// rig (the highest priority among active rigs). Without a target it stays where it is. A forced
// pose puts it (and the main camera) somewhere at once.
//
// Needs: platform/engine (Component, Handle, Device time), platform/anim Camera.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"

namespace hummbox::anim {

class VirtualCamera : public engine::Component {
 public:
  engine::Vec3 followOffset{0, 0, -10};
  float damping = 0;
  int priority = 10;

  void SetTrackingTarget(engine::Transform* target);
  void ClearTrackingTarget() { SetTrackingTarget(nullptr); }
  // The target's transform, or none (also once its object is gone).
  engine::Transform* trackingTarget() const;
  void ForceCameraPosition(engine::Vec3 position, engine::Quat rotation);

  // True when this rig drives the main camera now.
  bool IsLive() const;

 protected:
  void LateUpdate() override;

 private:
  void DriveMainCamera();
  engine::Handle<engine::GameObject> target_;
};

}  // namespace hummbox::anim
