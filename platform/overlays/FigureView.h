// FigureView: a window onto the 2D world inside a screen — draws the character figures under
// `root` as `camera` sees them, fitted to this graphic's own rectangle (the camera's height
// spans the rectangle's height), while the camera's object is active. Nothing else of the world
// is drawn, so the screen around and behind it shows through.
//
//   view->camera = previewCamera;  view->root = previewRoot;
//
// Needs: platform/anim (Camera, CharacterFigure), platform/ui (Graphic).
#pragma once

#include "platform/anim/Camera.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Graphic.h"

namespace hummbox::overlays {

class FigureView : public ui::Graphic {
 public:
  engine::Handle<anim::Camera> camera;
  engine::Handle<engine::GameObject> root;

 protected:
  void Awake() override;
  void Update() override { SetVerticesDirty(); }
  void OnPopulateMesh(ui::VertexHelper& vh) override;
};

}  // namespace hummbox::overlays
