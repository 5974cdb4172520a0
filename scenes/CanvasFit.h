// CanvasFit: keeps the whole reference screen of its canvas in view on any screen shape. Each
// frame it makes the canvas scaler fit the side that is short for the reference (the width on a
// tall phone, the height on a wide desktop window), so nothing of the layout is cut off and the
// other side gains room.
//
// Needs: platform/ui (CanvasScaler, Screen).
#pragma once

#include "platform/engine/Component.h"

namespace hummbox::scenes {

class CanvasFit : public engine::Component {
 protected:
  void Awake() override { Fit(); }
  void LateUpdate() override { Fit(); }

 private:
  void Fit();
};

}  // namespace hummbox::scenes
