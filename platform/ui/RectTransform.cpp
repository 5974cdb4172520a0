/*
 * Computes a screen object's rectangle and its map to pixels from anchors, pivot, position and
 * size. Setters go through Set, which moves the device's hierarchy version; the geometry getters
 * go through Frame, which compares that version with its cached one and, when they differ,
 * recomputes after asking the parent's Frame.
 */
#include "platform/ui/RectTransform.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

namespace hummbox::ui {

namespace {
Vec2 Lerp(Vec2 a, Vec2 b, Vec2 t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}
Vec2 Mul(Vec2 a, Vec2 b) {
  return {a.x * b.x, a.y * b.y};
}

}  // namespace

void RectTransform::Set(Vec2& field, Vec2 v) {
  // Writing an equal value leaves the version alone, so repeated layout writes do not throw away
  // cached geometry.
  if (field == v) return;
  field = v;
  device().MarkHierarchyChanged();
}

// Call only on an object that carries a Canvas; Frame does so on the root alone.
RectTransform::RootInputs RectTransform::ReadRootInputs() const {
  Screen& screen = GetComponent<Canvas>()->screen();
  RootInputs in{screen.width(), screen.height()};
  if (const auto* scaler = GetComponent<CanvasScaler>()) {
    in.scaler = scaler;
    in.mode = scaler->uiScaleMode;
    in.referenceResolution = scaler->referenceResolution;
    in.matchWidthOrHeight = scaler->matchWidthOrHeight;
    in.constantScaleFactor = scaler->constantScaleFactor;
  }
  return in;
}

// Rectangle and map to the screen, computed from the root down and kept with the hierarchy
// version it was computed at.
const RectTransform::Geometry& RectTransform::Frame() const {
  engine::Device& device = gameObject().device();
  Geometry& g = geometry_;
  if (g.version == device.hierarchyVersion()) {
    // The root's inputs are plain values: a change there moves the version for everyone.
    if (!g.root || g.root->ReadRootInputs() == g.root->geometry_.rootInputs) return g;
    // Makes the cached geometry of the whole device out of date, so the parent calls below
    // recompute up to the root, which then stores the new inputs.
    device.MarkHierarchyChanged();
  }
  if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    g.rootInputs = ReadRootInputs();
    float f = canvas->scaleFactor();
    Vec2 size{g.rootInputs.width / f, g.rootInputs.height / f};
    // The root's origin is the screen's centre: 1920 by 1080 pixels at a scale factor of 2 give
    // 960 by 540 units from (-480, -270), and (0, 0) maps to pixel (960, 540).
    g.rect = {-size.x / 2, -size.y / 2, size.x, size.y};
    g.toScreen = {{g.rootInputs.width / 2.0f, g.rootInputs.height / 2.0f}, {f, f}};
    g.root = this;
    g.version = device.hierarchyVersion();
    return g;
  }
  Rect parent{};
  Affine2 parentToScreen{};
  g.root = nullptr;
  if (RectTransform* p = parentRect()) {
    const Geometry& pg = p->Frame();
    parent = pg.rect;
    parentToScreen = pg.toScreen;
    g.root = pg.root;
  }
  // Example on x: a parent from -200 to 200, anchors 0 and 1, size delta -20, pivot 0.5 and
  // position 0 give a width of 380, the pivot at 0 and a local rectangle from -190 to 190.
  Vec2 span = anchorMax_ - anchorMin_;
  Vec2 size = Mul(span, parent.size()) + sizeDelta_;
  Vec2 pivotAt = parent.min() + Mul(Lerp(anchorMin_, anchorMax_, pivot_), parent.size()) + anchoredPosition_;
  g.rect = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
  engine::Vec3 s = gameObject().transform().localScale();
  g.toScreen = parentToScreen.Then(Affine2{pivotAt, {s.x, s.y}});
  g.version = device.hierarchyVersion();
  return g;
}

RectTransform& RectTransform::Of(engine::GameObject& object) {
  if (auto* rt = object.GetComponent<RectTransform>()) return *rt;
  return *object.AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
  engine::GameObject* p = gameObject().parent();
  return p ? p->GetComponent<RectTransform>() : nullptr;
}

Canvas* RectTransform::rootCanvas() const {
  Canvas* found = nullptr;
  // Goes on to the top instead of stopping at the first hit, so the outermost canvas wins over
  // nested ones.
  for (engine::GameObject* g = &gameObject(); g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) found = c;
  return found;
}

// With position 10, size delta 100 and pivot 0.5, the offsets are -40 and 60.
Vec2 RectTransform::offsetMin() const {
  return anchoredPosition_ - Mul(sizeDelta_, pivot_);
}
Vec2 RectTransform::offsetMax() const {
  return anchoredPosition_ + Mul(sizeDelta_, Vec2{1 - pivot_.x, 1 - pivot_.y});
}

// Moving the lower corner by d takes d off the size and shifts the pivot by its share, which
// leaves offsetMax in place. From -40 to -20 in the example above, the size becomes 80 and the
// position 20, so offsetMax is still 20 + 40 = 60.
void RectTransform::SetOffsetMin(Vec2 v) {
  Vec2 d = v - offsetMin();
  SetSizeDelta(sizeDelta_ - d);
  SetAnchoredPosition(anchoredPosition_ + Mul(d, Vec2{1 - pivot_.x, 1 - pivot_.y}));
}

void RectTransform::SetOffsetMax(Vec2 v) {
  Vec2 d = v - offsetMax();
  SetSizeDelta(sizeDelta_ + d);
  SetAnchoredPosition(anchoredPosition_ + Mul(d, pivot_));
}

// The right and top insets are negated because offsets grow to the right and upward. Insets of 10
// left and 30 right give a size delta of -40.
void RectTransform::Stretch(float left, float bottom, float right, float top) {
  SetAnchors({0, 0}, {1, 1});
  SetOffsetMin({left, bottom});
  SetOffsetMax({-right, -top});
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size) {
  SetAnchors(anchor, anchor);
  SetPivot(anchor);
  SetAnchoredPosition(position);
  SetSizeDelta(size);
}

// Takes off the part the anchors already supply: for a size of 300 in a parent 400 wide with
// anchors 0.25 and 0.75, the delta is 300 - 200 = 100. Without a parent rectangle the delta is the
// size itself.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Rect parent{};
  if (RectTransform* p = parentRect()) parent = p->Frame().rect;
  Vec2 d = sizeDelta_;
  if (axis == 0)
    d.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
  else
    d.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
  SetSizeDelta(d);
}

Rect RectTransform::rect() const {
  return Frame().rect;
}

Affine2 RectTransform::LocalToScreen() const {
  return Frame().toScreen;
}

Rect RectTransform::ScreenRect() const {
  const Geometry& g = Frame();
  return g.toScreen.ApplyRect(g.rect);
}

std::array<Vec2, 4> RectTransform::GetWorldCorners() const {
  const Geometry& g = Frame();
  const Rect& r = g.rect;
  const Affine2& a = g.toScreen;
  return {a.Apply({r.xMin(), r.yMin()}), a.Apply({r.xMin(), r.yMax()}), a.Apply({r.xMax(), r.yMax()}),
          a.Apply({r.xMax(), r.yMin()})};
}

}  // namespace hummbox::ui
