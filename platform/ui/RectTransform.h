// RectTransform: the layout rectangle of a screen object, placed in its parent's rectangle by
// anchors, a pivot, an anchored position and a size delta, as screen designers know them:
//   size  = (anchorMax - anchorMin) * parent size + sizeDelta
//   pivot = parent min corner + lerp(anchorMin, anchorMax, pivot) * parent size + anchoredPosition
// The object's transform scale scales the rectangle around its pivot. The root rectangle of a
// screen is the one carrying a Canvas: it covers the whole screen in canvas units.
//
// Geometry is computed from the current values when asked and kept until something it depends
// on changes (a value here or above, a scale, a parent, the screen or its scaler: the device's
// hierarchy version moves), so it is never stale; layout groups write the values of their
// children during the layout pass (Screen::UpdateLayout).
// Needs: platform/engine; a Screen service on the device for the root canvas size.
#pragma once

#include <array>

#include "platform/engine/Component.h"
#include "platform/ui/UiTypes.h"

namespace hummbox::ui {

class Canvas;
class CanvasScaler;
enum class ScaleMode;

class RectTransform : public engine::Component {
 public:
  Vec2 anchorMin() const { return anchorMin_; }
  Vec2 anchorMax() const { return anchorMax_; }
  Vec2 pivot() const { return pivot_; }
  Vec2 anchoredPosition() const { return anchoredPosition_; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  void SetAnchorMin(Vec2 v) { Set(anchorMin_, v); }
  void SetAnchorMax(Vec2 v) { Set(anchorMax_, v); }
  void SetAnchors(Vec2 min, Vec2 max) {
    Set(anchorMin_, min);
    Set(anchorMax_, max);
  }
  void SetPivot(Vec2 v) { Set(pivot_, v); }
  void SetAnchoredPosition(Vec2 v) { Set(anchoredPosition_, v); }
  void SetSizeDelta(Vec2 v) { Set(sizeDelta_, v); }

  // The edges relative to the anchors: offsetMin is the lower-left corner's, offsetMax the
  // upper-right's. Setting one keeps the other.
  Vec2 offsetMin() const;
  Vec2 offsetMax() const;
  void SetOffsetMin(Vec2 v);
  void SetOffsetMax(Vec2 v);
  // Stretches over the parent with these insets (left, bottom, right, top) in canvas units.
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);
  // A fixed-size rectangle anchored at one point of the parent (pivot at the same point).
  void Place(Vec2 anchor, Vec2 position, Vec2 size);
  // Sets the size along one axis (0: x, 1: y) with the current anchors.
  void SetSizeWithCurrentAnchors(int axis, float size);

  // The rectangle in local space (around the pivot, in canvas units).
  Rect rect() const;
  // Local space to screen pixels.
  Affine2 LocalToScreen() const;
  // The rectangle in screen pixels.
  Rect ScreenRect() const;
  // The four corners in screen pixels: lower-left, upper-left, upper-right, lower-right.
  std::array<Vec2, 4> GetWorldCorners() const;
  // A screen point in this rectangle's local space (inverse of LocalToScreen).
  Vec2 InverseTransformPoint(Vec2 screenPoint) const { return LocalToScreen().ApplyInverse(screenPoint); }
  Vec2 TransformPoint(Vec2 localPoint) const { return LocalToScreen().Apply(localPoint); }
  bool ContainsScreenPoint(Vec2 screenPoint) const { return ScreenRect().Contains(screenPoint); }

  // The rectangle of the parent object, or null at a root or under a non-screen parent.
  RectTransform* parentRect() const;
  // The root canvas this rectangle belongs to, or null.
  Canvas* rootCanvas() const;

  // Adds a RectTransform to `object` unless it has one.
  static RectTransform& Of(engine::GameObject& object);

 private:
  // What the root canvas's rectangle is made from; checked on every read, since the scaler's
  // settings are plain fields.
  struct RootInputs {
    int width = 0, height = 0;
    const CanvasScaler* scaler = nullptr;
    ScaleMode mode{};
    Vec2 referenceResolution{};
    float matchWidthOrHeight = 0, constantScaleFactor = 0;
    friend bool operator==(const RootInputs&, const RootInputs&) = default;
  };
  struct Geometry {
    std::uint64_t version = 0;  // the hierarchy version it was computed at; 0: never
    Rect rect{};
    Affine2 toScreen{};
    const RectTransform* root = nullptr;  // the root canvas's rectangle above (or this), if any
    RootInputs rootInputs{};              // on the root itself
  };
  void Set(Vec2& field, Vec2 v);
  const Geometry& Frame() const;
  RootInputs ReadRootInputs() const;

  mutable Geometry geometry_;
  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{0, 0};
  Vec2 sizeDelta_{100, 100};
};

}  // namespace hummbox::ui
