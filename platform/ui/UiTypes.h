// UiTypes: the small value types of the screen layer.
//
// Coordinates: screen space is in pixels with the origin at the bottom-left corner of the
// screen and y pointing up, so "the lowest screen y of a panel" is its distance from the bottom
// edge. A layout rectangle's local space is in canvas units around its pivot; the canvas scale
// factor turns canvas units into screen pixels. Screen rectangles are axis-aligned: the layer
// honours an object's position and scale, never its rotation.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/Math.h"

namespace hummbox::ui {

using engine::Color;
using engine::Color32;
using engine::Vec2;
using engine::Vec3;

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  float xMin() const { return x; }
  float yMin() const { return y; }
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  Vec2 min() const { return {x, y}; }
  Vec2 max() const { return {x + width, y + height}; }
  Vec2 center() const { return {x + width / 2, y + height / 2}; }
  Vec2 size() const { return {width, height}; }
  // Edges count as inside on the low side only, so two rectangles that touch never both hold a point.
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height; }
  static Rect FromMinMax(Vec2 lo, Vec2 hi) { return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}; }
  Rect Intersect(const Rect& o) const {
    Vec2 lo{std::max(x, o.x), std::max(y, o.y)};
    Vec2 hi{std::min(xMax(), o.xMax()), std::min(yMax(), o.yMax())};
    return FromMinMax(lo, {std::max(lo.x, hi.x), std::max(lo.y, hi.y)});
  }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Position and scale from one space into another: out = offset + scale * in (per axis).
struct Affine2 {
  Vec2 offset{0, 0};
  Vec2 scale{1, 1};

  Vec2 Apply(Vec2 p) const { return {offset.x + scale.x * p.x, offset.y + scale.y * p.y}; }
  Vec2 ApplyInverse(Vec2 p) const {
    auto safe = [](float v, float by) { return by != 0 ? v / by : 0.0f; };
    return {safe(p.x - offset.x, scale.x), safe(p.y - offset.y, scale.y)};
  }
  // This map after `inner`: Then(inner).Apply(p) == Apply(inner.Apply(p)).
  Affine2 Then(const Affine2& inner) const {
    return {Apply(inner.offset), {scale.x * inner.scale.x, scale.y * inner.scale.y}};
  }
  Rect ApplyRect(const Rect& r) const {
    Vec2 a = Apply(r.min()), b = Apply(r.max());
    return Rect::FromMinMax({std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)});
  }
};

// Where text sits in its rectangle.
enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

enum class FontStyle { Normal, Bold };

// An RGBA picture with 8 bits per channel, rows from the top. Images show it stretched over
// their rectangle; `version` tells the renderer to upload it again after the pixels changed.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
  std::uint64_t version = 0;
};

// A finished frame read back from the screen: RGB, 8 bits per channel, rows from the top.
struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  bool empty() const { return width <= 0 || height <= 0; }
  Color32 At(int x, int y) const {
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return {p[0], p[1], p[2], 255};
  }
};

}  // namespace hummbox::ui
