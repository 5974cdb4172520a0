/*
 * Paints the camera's background and then the device's active figures into a single mesh. World
 * points pass through the main camera to screen pixels, and from there through this graphic's own
 * transform into local units. Update marks the mesh dirty each frame, which is how moving figures
 * stay current.
 */
#include "platform/overlays/FigureStage.h"

#include "platform/anim/Camera.h"
#include "platform/anim/CharacterFigure.h"
#include "platform/overlays/FigureMesh.h"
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
  // The old vertices are already cleared, so without a main camera the stage is empty and keeps no
  // stale picture.
  if (!camera) return;
  ui::Screen& screen = ui::Screen::Of(device());
  float w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
  ui::RectTransform& rt = rectTransform();
  auto toLocal = [&](float x, float y) {
    engine::Vec2 px = camera->WorldToScreen({x, y, 0}, w, h);
    return rt.InverseTransformPoint(px);
  };
  ui::Rect r = GetPixelAdjustedRect();
  // Goes in before the figures so that they lie on top of it.
  vh.AddQuad(r.min(), r.max(), engine::Color32::From(camera->background));

  for (anim::CharacterFigure* figure : device().FindObjectsOfType<anim::CharacterFigure>()) {
    if (!figure->isActiveAndEnabled()) continue;
    AddFigureShapes(vh, *figure, toLocal);
  }
}

}  // namespace hummbox::overlays
