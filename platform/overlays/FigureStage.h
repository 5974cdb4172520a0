// FigureStage: draws the 2D world — the main camera's background and every character figure in
// the loaded scenes — as one screen-wide graphic behind the game's screens, rebuilt each frame
// from the figures' shapes through the main camera.
//
//   overlays::FigureStage::Install(device);
//
// Needs: platform/anim (Camera, CharacterFigure), platform/ui (Graphic, Screen).
#pragma once

#include "platform/ui/Graphic.h"

namespace hummbox::overlays {

class FigureStage : public ui::Graphic {
 public:
  static constexpr int kSortingOrder = -100;
  static FigureStage* Install(engine::Device& device);

 protected:
  void Awake() override;
  void Update() override { SetVerticesDirty(); }
  void OnPopulateMesh(ui::VertexHelper& vh) override;
};

}  // namespace hummbox::overlays
