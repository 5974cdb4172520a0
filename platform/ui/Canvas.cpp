/*
 * Ties a canvas to its device's screen service and works out how many pixels one canvas unit
 * takes. scaleFactor hands the screen's size to the scaler on the same object at each call and
 * caches no factor.
 */
#include "platform/ui/Canvas.h"

#include <cmath>

#include "platform/engine/Device.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace hummbox::ui {

void Canvas::Awake() {
  RectTransform::Of(gameObject());
  screen();
}

Screen& Canvas::screen() const {
  if (!screen_) screen_ = &Screen::Of(device());
  return *screen_;
}

bool Canvas::isRootCanvas() const {
  for (engine::GameObject* g = gameObject().parent(); g; g = g->parent())
    if (g->GetComponent<Canvas>()) return false;
  return true;
}

float Canvas::scaleFactor() const {
  auto* scaler = GetComponent<CanvasScaler>();
  if (!scaler) return 1.0f;
  return scaler->ScaleFactorFor(screen().size());
}

void Canvas::ForceUpdateCanvases() {
  Screen::Current().UpdateLayout();
}

float CanvasScaler::ScaleFactorFor(Vec2 screen) const {
  float f = 1.0f;
  if (uiScaleMode == ScaleMode::ConstantPixelSize) {
    f = constantScaleFactor;
  } else if (referenceResolution.x > 0 && referenceResolution.y > 0 && screen.x > 0 && screen.y > 0) {
    // Blend on a log scale, so that doubling one side and halving the other cancel out.
    float m = std::fmin(1.f, std::fmax(0.f, matchWidthOrHeight));
    float logW = std::log2(screen.x / referenceResolution.x);
    float logH = std::log2(screen.y / referenceResolution.y);
    // With a 1080x1920 reference, a 2160x1920 screen and m = 0.5, logW is 1 and logH is 0, so f is
    // 2^0.5, about 1.41.
    f = std::exp2(logW + (logH - logW) * m);
  }
  // A zero, negative or non-finite factor becomes 1, so callers can divide by it.
  return (std::isfinite(f) && f > 0) ? f : 1.0f;
}

}  // namespace hummbox::ui
