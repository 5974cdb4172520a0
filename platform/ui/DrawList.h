// DrawList: the graphics of a device's screens in drawing order (bottom first), each with where
// it lands on the screen, its clip, its faded alpha and whether the pointer can hit it. The
// painter draws it; hit testing walks it from the top. Internal to the screen layer.
#pragma once

#include <vector>

#include "platform/engine/Device.h"
#include "platform/ui/UiTypes.h"

namespace hummbox::ui {

class Canvas;
class Graphic;

struct DrawItem {
  Graphic* graphic = nullptr;
  Affine2 toScreen;  // the graphic's local space to screen pixels
  Rect screenRect;   // its rectangle on the screen
  Rect clip;         // valid when `clipped`
  bool clipped = false;
  float alpha = 1;         // the groups' alpha product
  Color tint{1, 1, 1, 1};  // a non-interactable button's dimming
  bool hittable = false;   // a pointer target not under a group that lets the pointer through
};

// Root overlay canvases of the active, then the persistent scene, in drawing order.
std::vector<Canvas*> RootCanvases(engine::Device& device);
// The two steps of it: the active, enabled canvases not inside another one, in hierarchy order
// (what only a change of the hierarchy version changes), then the overlay ones of those in
// drawing order.
std::vector<Canvas*> FindRootCanvases(engine::Device& device);
std::vector<Canvas*> DrawOrder(std::vector<Canvas*> canvases);
std::vector<DrawItem> BuildDrawList(engine::Device& device);

}  // namespace hummbox::ui
