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

// Rectangle and map to the screen of `rt`, computed from the root down.
void Frame(const RectTransform& rt, Rect& rect, Affine2& toScreen) {
  engine::GameObject& g = rt.gameObject();
  if (auto* canvas = g.GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
    Screen& screen = Screen::Of(g.device());
    float f = canvas->scaleFactor();
    Vec2 size{screen.width() / f, screen.height() / f};
    rect = {-size.x / 2, -size.y / 2, size.x, size.y};
    toScreen = {{screen.width() / 2.0f, screen.height() / 2.0f}, {f, f}};
    return;
  }
  Rect parent{};
  Affine2 parentToScreen{};
  if (RectTransform* p = rt.parentRect()) Frame(*p, parent, parentToScreen);
  Vec2 span = rt.anchorMax() - rt.anchorMin();
  Vec2 size = Mul(span, parent.size()) + rt.sizeDelta();
  Vec2 pivotAt =
      parent.min() + Mul(Lerp(rt.anchorMin(), rt.anchorMax(), rt.pivot()), parent.size()) + rt.anchoredPosition();
  rect = {-rt.pivot().x * size.x, -rt.pivot().y * size.y, size.x, size.y};
  engine::Vec3 s = g.transform().localScale();
  toScreen = parentToScreen.Then(Affine2{pivotAt, {s.x, s.y}});
}
}  // namespace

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
  for (engine::GameObject* g = &gameObject(); g; g = g->parent())
    if (auto* c = g->GetComponent<Canvas>()) found = c;
  return found;
}

Vec2 RectTransform::offsetMin() const {
  return anchoredPosition_ - Mul(sizeDelta_, pivot_);
}
Vec2 RectTransform::offsetMax() const {
  return anchoredPosition_ + Mul(sizeDelta_, Vec2{1 - pivot_.x, 1 - pivot_.y});
}

void RectTransform::SetOffsetMin(Vec2 v) {
  Vec2 d = v - offsetMin();
  sizeDelta_ = sizeDelta_ - d;
  anchoredPosition_ = anchoredPosition_ + Mul(d, Vec2{1 - pivot_.x, 1 - pivot_.y});
}

void RectTransform::SetOffsetMax(Vec2 v) {
  Vec2 d = v - offsetMax();
  sizeDelta_ = sizeDelta_ + d;
  anchoredPosition_ = anchoredPosition_ + Mul(d, pivot_);
}

void RectTransform::Stretch(float left, float bottom, float right, float top) {
  anchorMin_ = {0, 0};
  anchorMax_ = {1, 1};
  SetOffsetMin({left, bottom});
  SetOffsetMax({-right, -top});
}

void RectTransform::Place(Vec2 anchor, Vec2 position, Vec2 size) {
  anchorMin_ = anchorMax_ = pivot_ = anchor;
  anchoredPosition_ = position;
  sizeDelta_ = size;
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
  Rect parent{};
  Affine2 unused{};
  if (RectTransform* p = parentRect()) Frame(*p, parent, unused);
  if (axis == 0)
    sizeDelta_.x = size - parent.width * (anchorMax_.x - anchorMin_.x);
  else
    sizeDelta_.y = size - parent.height * (anchorMax_.y - anchorMin_.y);
}

Rect RectTransform::rect() const {
  Rect r;
  Affine2 a;
  Frame(*this, r, a);
  return r;
}

Affine2 RectTransform::LocalToScreen() const {
  Rect r;
  Affine2 a;
  Frame(*this, r, a);
  return a;
}

Rect RectTransform::ScreenRect() const {
  Rect r;
  Affine2 a;
  Frame(*this, r, a);
  return a.ApplyRect(r);
}

std::array<Vec2, 4> RectTransform::GetWorldCorners() const {
  Rect r;
  Affine2 a;
  Frame(*this, r, a);
  return {a.Apply({r.xMin(), r.yMin()}), a.Apply({r.xMin(), r.yMax()}), a.Apply({r.xMax(), r.yMax()}),
          a.Apply({r.xMax(), r.yMin()})};
}

}  // namespace hummbox::ui
