#include "platform/overlays/FigureStage.h"

#include <cmath>
#include <numbers>

#include "platform/anim/Camera.h"
#include "platform/anim/CharacterFigure.h"
#include "platform/engine/Device.h"
#include "platform/overlays/OverlayWidgets.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace hummbox::overlays {

FigureStage* FigureStage::Install(engine::Device& device) {
  engine::GameObject* root = MakeOverlayCanvas(device, "CharacterStage", kSortingOrder);
  engine::GameObject* g = device.CreateObject("Stage", root);
  ui::RectTransform::Of(*g).Stretch();
  return g->AddComponent<FigureStage>();
}

void FigureStage::Awake() {
  ui::Graphic::Awake();
  raycastTarget = false;  // the world behind the screens never takes the pointer
}

void FigureStage::OnPopulateMesh(ui::VertexHelper& vh) {
  vh.Clear();
  anim::Camera* camera = anim::Camera::Main();
  if (!camera) return;
  ui::Screen& screen = ui::Screen::Of(device());
  float w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
  ui::RectTransform& rt = rectTransform();
  auto toLocal = [&](float x, float y) {
    engine::Vec2 px = camera->WorldToScreen({x, y, 0}, w, h);
    return rt.InverseTransformPoint(px);
  };
  ui::Rect r = GetPixelAdjustedRect();
  vh.AddQuad(r.min(), r.max(), engine::Color32::From(camera->background));

  constexpr int kSegments = 28;
  for (anim::CharacterFigure* figure : device().FindObjectsOfType<anim::CharacterFigure>()) {
    if (!figure->isActiveAndEnabled()) continue;
    for (const anim::Shape& s : figure->Shapes()) {
      engine::Color32 c = engine::Color32::From(s.color);
      engine::Vec2 lo = toLocal(s.center.x - s.size.x / 2, s.center.y - s.size.y / 2);
      engine::Vec2 hi = toLocal(s.center.x + s.size.x / 2, s.center.y + s.size.y / 2);
      if (s.kind == anim::Shape::Kind::Rect) {
        vh.AddQuad(lo, hi, c);
        continue;
      }
      engine::Vec2 mid{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2};
      float rx = (hi.x - lo.x) / 2, ry = (hi.y - lo.y) / 2;
      int centre = vh.currentVertCount();
      vh.AddVert({mid.x, mid.y, 0}, c);
      for (int i = 0; i < kSegments; ++i) {
        float a = 2 * std::numbers::pi_v<float> * i / kSegments;
        vh.AddVert({mid.x + rx * std::cos(a), mid.y + ry * std::sin(a), 0}, c);
      }
      for (int i = 0; i < kSegments; ++i) vh.AddTriangle(centre, centre + 1 + i, centre + 1 + (i + 1) % kSegments);
    }
  }
}

}  // namespace hummbox::overlays
