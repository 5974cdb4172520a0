/*
 * Sorts the screen's sides by length before dividing them, so portrait and landscape pick the same
 * match value.
 */
#include "shell/ScreenShapeScaling.h"

#include <algorithm>

#include "platform/ui/Screen.h"

namespace hummbox::shell {

void AspectRatio::Awake() {
  canvasScaler = GetComponent<ui::CanvasScaler>();
  SetupRatio();
}

void AspectRatio::SetupRatio() {
  ui::CanvasScaler* scaler = canvasScaler.Get();
  if (!scaler) return;
  ui::Screen& screen = ui::Screen::Of(device());
  const float longer = static_cast<float>(std::max(screen.width(), screen.height()));
  const float shorter = static_cast<float>(std::min(screen.width(), screen.height()));
  if (shorter <= 0) return;
  // 2048 by 1536 gives 1.33, the tablet value; 2400 by 1080 gives 2.22, the phone value.
  scaler->matchWidthOrHeight = longer / shorter < kPhoneRatio ? m_DefaultIpadValue : m_DefaultPhoneValue;
}

}  // namespace hummbox::shell
