/*
 * Sets which axis the canvas scaler matches, from the screen and reference sizes.
 */
#include "scenes/CanvasFit.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

namespace hummbox::scenes {

void CanvasFit::Fit() {
  auto* scaler = GetComponent<ui::CanvasScaler>();
  if (!scaler || scaler->referenceResolution.x <= 0 || scaler->referenceResolution.y <= 0) return;
  ui::Vec2 screen = ui::Screen::Of(device()).size();
  // A 1080x1920 reference on a 1080x2400 screen compares 1 < 1.25, so the width is matched.
  bool widthIsShort = screen.x / scaler->referenceResolution.x < screen.y / scaler->referenceResolution.y;
  scaler->matchWidthOrHeight = widthIsShort ? 0.0f : 1.0f;
}

}  // namespace hummbox::scenes
