// Camera: a scene camera for the 2D world. It looks along +z with an orthographic view of
// `orthographicSize` world units above and below its centre. The main camera is the first
// active, enabled camera marked main on the device; the screen layer draws the world through it.
//
// Needs: platform/engine (Component, Device, Math).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace hummbox::anim {

class Camera : public engine::Component {
 public:
  bool isMain = true;
  float orthographicSize = 5;
  engine::Color background{0.12f, 0.12f, 0.18f, 1};

  // The current device's main camera, or none.
  static Camera* Main();

  // A world point in pixels of a screen `width` × `height`, origin at the bottom-left and y up,
  // as the screen layer counts them.
  engine::Vec2 WorldToScreen(engine::Vec3 world, float width, float height) const;
  // World units per pixel on such a screen.
  float UnitsPerPixel(float height) const { return height > 0 ? 2 * orthographicSize / height : 0; }
};

}  // namespace hummbox::anim
