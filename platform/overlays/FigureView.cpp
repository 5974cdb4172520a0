/*
 * Rebuilds a mesh of the figures under one root through one camera, and leaves it empty when
 * either is gone or the camera's object is inactive.
 */
#include "platform/overlays/FigureView.h"

#include "platform/anim/CharacterFigure.h"
#include "platform/overlays/FigureMesh.h"

namespace hummbox::overlays {

void FigureView::Awake() {
  ui::Graphic::Awake();
  raycastTarget = false;
}

void FigureView::OnPopulateMesh(ui::VertexHelper& vh) {
  vh.Clear();
  anim::Camera* cam = camera.Get();
  engine::GameObject* under = root.Get();
  if (!cam || !under || !cam->gameObject().activeInHierarchy()) return;
  ui::Rect r = GetPixelAdjustedRect();
  auto toLocal = [&](float x, float y) {
    // The rectangle's size stands in for the screen's, so its origin is added afterwards: with r.x
    // = -150, p.x = 40 lands at -110.
    engine::Vec2 p = cam->WorldToScreen({x, y, 0}, r.width, r.height);
    return engine::Vec2{r.x + p.x, r.y + p.y};
  };
  for (anim::CharacterFigure* figure : under->GetComponentsInChildren<anim::CharacterFigure>()) {
    if (!figure->isActiveAndEnabled() || figure->gameObject().isDestroying()) continue;
    AddFigureShapes(vh, *figure, toLocal);
  }
}

}  // namespace hummbox::overlays
