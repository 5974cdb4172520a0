// ScrollRect: a scroll view. Its `content` moves inside the `viewport` (its own rectangle when
// none is set) by dragging, the mouse wheel, or the normalized positions: horizontal 0 shows
// the content's left edge, 1 its right edge; vertical 0 shows the bottom, 1 the top. Positions
// are clamped to 0..1, and content no larger than the viewport on an axis stays at 0 there.
// A drag that ends while moving glides on with decaying speed until StopMovement.
//
// RectMask: clips the drawing of everything under its object to its rectangle, and the pointer
// does not hit the clipped parts. Put it on the viewport.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/PointerEvents.h"

namespace hummbox::ui {

class RectTransform;

class RectMask : public engine::Component {};

class ScrollRect : public engine::Component, public DragHandler, public ScrollHandler {
 public:
  engine::Handle<RectTransform> content;
  engine::Handle<RectTransform> viewport;  // null: this object's rectangle
  bool horizontal = true;
  bool vertical = true;
  bool inertia = true;
  float decelerationRate = 0.135f;  // speed kept after one second of gliding
  float scrollSensitivity = 40.0f;  // canvas units per wheel notch

  float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
  float verticalNormalizedPosition() const { return NormalizedPosition(1); }
  void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(0, v); }
  void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(1, v); }
  Vec2 velocity() const { return velocity_; }
  void StopMovement() { velocity_ = {0, 0}; }

  // The rectangle the content scrolls in.
  RectTransform& viewRect() const;

  void OnBeginDrag(const PointerEvent& e) override;
  void OnDrag(const PointerEvent& e, Vec2 screenDelta) override;
  void OnEndDrag(const PointerEvent& e) override;
  void OnScroll(const PointerEvent& e, Vec2 wheelDelta) override;

 protected:
  void LateUpdate() override;

 private:
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(int axis, float value);
  // Moves the content by a distance in the viewport's local units, kept within bounds.
  void MoveContent(Vec2 viewDelta);
  bool dragging_ = false;
  Vec2 velocity_{0, 0};  // viewport units per second
  Vec2 dragAccum_{0, 0};
};

}  // namespace hummbox::ui
