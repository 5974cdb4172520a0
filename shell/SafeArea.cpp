/*
 * Divides the safe area's pixel edges by the screen's size to get anchor fractions: a left edge at
 * 100 of 2000 becomes 0.05. A screen without size changes nothing.
 */
#include "shell/SafeArea.h"

#include "platform/engine/GameObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace hummbox::shell {

void SafeArea::RefreshSafeArea() {
  ui::Screen& screen = ui::Screen::Of(device());
  const float w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
  if (w <= 0 || h <= 0) return;
  ui::Rect area = screen.safeArea();
  ui::RectTransform::Of(gameObject()).SetAnchors({area.x / w, area.y / h}, {area.xMax() / w, area.yMax() / h});
}

}  // namespace hummbox::shell
