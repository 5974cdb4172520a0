/*
 * Picks the device's main camera and maps world points to pixels relative to its position.
 */
#include "platform/anim/Camera.h"

#include "platform/engine/Device.h"

namespace hummbox::anim {

Camera* Camera::Main() {
  engine::Device* d = engine::Device::CurrentOrNull();
  if (!d) return nullptr;
  for (Camera* c : d->FindObjectsOfTypeCached<Camera>())
    if (c->isMain && c->isActiveAndEnabled()) return c;
  return nullptr;
}

engine::Vec2 Camera::WorldToScreen(engine::Vec3 world, float width, float height) const {
  engine::Vec3 centre = transform().position();
  // With size 5 and height 1000, a unit is 100 pixels; size 0 puts every point at the centre.
  float perUnit = orthographicSize > 0 ? height / (2 * orthographicSize) : 0;
  return {width / 2 + (world.x - centre.x) * perUnit, height / 2 + (world.y - centre.y) * perUnit};
}

}  // namespace hummbox::anim
