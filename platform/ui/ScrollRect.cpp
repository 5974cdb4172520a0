/*
 * Turns drags, wheel steps and leftover speed into moves of the content. They all pass through
 * MoveContent to SetNormalizedPosition, which clamps the position and alone writes it to the
 * content. Both boxes are measured afresh in the viewport's local space each time, so only the
 * drag flag and the velocity carry over between calls. LateUpdate glides on with that velocity
 * once a drag has ended.
 */
#include "platform/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Device.h"
#include "platform/ui/RectTransform.h"

namespace hummbox::ui {

namespace {
float& At(Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

// The box around the content's corners, in the viewport's local space.
Rect ContentBounds(const RectTransform& content, const RectTransform& view) {
  // Going through world corners allows content whose scale or parent differs from the viewport's.
  auto corners = content.GetWorldCorners();
  Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
  for (Vec2 c : corners) {
    Vec2 p = view.InverseTransformPoint(c);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return Rect::FromMinMax(lo, hi);
}

float Min(const Rect& r, int axis) {
  return axis == 0 ? r.xMin() : r.yMin();
}
float Size(const Rect& r, int axis) {
  return axis == 0 ? r.width : r.height;
}
}  // namespace

RectTransform& ScrollRect::viewRect() const {
  if (RectTransform* v = viewport.Get()) return *v;
  return RectTransform::Of(gameObject());
}

float ScrollRect::NormalizedPosition(int axis) const {
  RectTransform* c = content.Get();
  if (!c) return 0;
  RectTransform& view = viewRect();
  Rect vb = view.rect(), cb = ContentBounds(*c, view);
  // With a view 400 high and content 1000 high, 600 is hidden. Content whose low edge lies 150
  // below the view's is at 150 / 600 = 0.25. Content that fits gives zero or less and reports 0,
  // which also avoids the division.
  float hidden = Size(cb, axis) - Size(vb, axis);
  if (hidden <= 0.001f) return 0;
  return (Min(vb, axis) - Min(cb, axis)) / hidden;
}

void ScrollRect::SetNormalizedPosition(int axis, float value) {
  RectTransform* c = content.Get();
  if (!c) return;
  // Must come before the clamp, which would pass NaN through. Infinity becomes 0 as well, not 1.
  if (!std::isfinite(value)) value = 0;
  value = std::clamp(value, 0.0f, 1.0f);
  RectTransform& view = viewRect();
  Rect vb = view.rect(), cb = ContentBounds(*c, view);
  float hidden = Size(cb, axis) - Size(vb, axis);
  if (hidden <= 0.001f) return;
  Vec2 delta{0, 0};
  // Continuing with 600 hidden and the low edge at -150: value 0.5 wants the edge at -300, so
  // delta is -150.
  At(delta, axis) = (Min(vb, axis) - value * hidden) - Min(cb, axis);
  // Viewport units to the content's parent units, through the screen.
  Affine2 v2s = view.LocalToScreen();
  RectTransform* parent = c->parentRect();
  Vec2 ps = parent ? parent->LocalToScreen().scale : Vec2{1, 1};
  auto safe = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  // A distance needs only the scales, not the offsets: 10 units in a viewport of scale 2 are 20
  // pixels, or 20 units in a parent of scale 1. A zero scale gives no movement.
  Vec2 local{safe(delta.x * v2s.scale.x, ps.x), safe(delta.y * v2s.scale.y, ps.y)};
  c->SetAnchoredPosition(c->anchoredPosition() + local);
}

void ScrollRect::MoveContent(Vec2 viewDelta) {
  RectTransform* c = content.Get();
  if (!c) return;
  for (int axis = 0; axis < 2; ++axis) {
    // The horizontal and vertical switches limit dragging, wheel and gliding only; the normalized
    // setters move either axis.
    if (!(axis == 0 ? horizontal : vertical)) continue;
    float d = axis == 0 ? viewDelta.x : viewDelta.y;
    if (d == 0) continue;
    RectTransform& view = viewRect();
    Rect vb = view.rect(), cb = ContentBounds(*c, view);
    float hidden = Size(cb, axis) - Size(vb, axis);
    if (hidden <= 0.001f) {
      At(velocity_, axis) = 0;
      continue;
    }
    // Position 0 puts the content's low edge at the view's, 1 its high edge at the view's.
    float now = (Min(vb, axis) - Min(cb, axis)) / hidden;
    // Moving the content towards higher coordinates uncovers its low side, so the position falls:
    // 60 units with 600 hidden lower it by 0.1.
    float next = now - d / hidden;
    // Reaching an end stops the glide on this axis only.
    if (next <= 0 || next >= 1) At(velocity_, axis) = 0;
    SetNormalizedPosition(axis, next);
  }
}

void ScrollRect::OnBeginDrag(const PointerEvent&) {
  dragging_ = true;
  velocity_ = {0, 0};
}

void ScrollRect::OnDrag(const PointerEvent&, Vec2 screenDelta) {
  Affine2 v2s = viewRect().LocalToScreen();
  auto safe = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  Vec2 d{safe(screenDelta.x, v2s.scale.x), safe(screenDelta.y, v2s.scale.y)};
  // The speed first: moving into a bound zeroes it.
  float dt = std::max(device().time().unscaledDeltaTime(), 1.0f / 120);
  // A move of 20 units in a 0.02 second frame gives 1000 units per second. The floor of 1/120
  // second keeps a tiny or zero frame time from producing a huge speed. Each drag event replaces
  // the speed, so the last one decides the glide.
  velocity_ = {horizontal ? d.x / dt : 0, vertical ? d.y / dt : 0};
  MoveContent(d);
}

void ScrollRect::OnEndDrag(const PointerEvent&) {
  dragging_ = false;
  if (!inertia) velocity_ = {0, 0};
}

void ScrollRect::OnScroll(const PointerEvent&, Vec2 wheel) {
  // Wheel up shows what lies above, so the content moves down. A plain wheel scrolls a
  // horizontal-only view sideways, up meaning back towards its start.
  Vec2 d{-wheel.x * scrollSensitivity, -wheel.y * scrollSensitivity};
  if (horizontal && !vertical && wheel.x == 0) d = {wheel.y * scrollSensitivity, 0};
  // Ends a running glide, which would otherwise carry on after the wheel step.
  StopMovement();
  MoveContent(d);
}

void ScrollRect::LateUpdate() {
  if (dragging_ || !inertia) return;
  if (std::fabs(velocity_.x) < 1 && std::fabs(velocity_.y) < 1) {
    velocity_ = {0, 0};
    return;
  }
  float dt = device().time().unscaledDeltaTime();
  if (dt <= 0) return;
  // The power makes the decay independent of the frame rate: at 0.135, one step of a second and
  // two of half a second both leave 13.5% of the speed.
  velocity_ = velocity_ * std::pow(decelerationRate, dt);
  MoveContent(velocity_ * dt);
}

}  // namespace hummbox::ui
