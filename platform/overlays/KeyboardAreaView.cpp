/*
 * Draws a tray of key caps whose height follows the keyboard area the screen reports. Awake builds
 * the keys once as fractions of the tray, so LateUpdate only has to resize the tray and show or
 * hide it. This component sits on the canvas, not on the tray, and so still sees the keyboard come
 * up while the tray is hidden.
 */
#include "platform/overlays/KeyboardAreaView.h"

#include <string>

#include "platform/engine/Device.h"
#include "platform/overlays/OverlayWidgets.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

namespace hummbox::overlays {

namespace {
// Three rows of letter keys and a space bar, as fractions of the tray.
constexpr const char* kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
}  // namespace

KeyboardAreaView* KeyboardAreaView::Install(engine::Device& device) {
  engine::GameObject* canvas = MakeOverlayCanvas(device, "OnScreenKeyboard", kSortingOrder);
  // Pixels as units: the tray follows the keyboard area as the screen reports it.
  auto* scaler = canvas->GetComponent<ui::CanvasScaler>();
  scaler->uiScaleMode = ui::ScaleMode::ConstantPixelSize;
  scaler->constantScaleFactor = 1;
  return canvas->AddComponent<KeyboardAreaView>();
}

void KeyboardAreaView::Awake() {
  tray_ = Panel(&gameObject(), "Tray", {0.16f, 0.17f, 0.2f, 0.97f});
  ui::RectTransform& tray = ui::RectTransform::Of(*tray_);
  // Both anchors lie on the bottom edge, so the offsets set in LateUpdate are the height itself.
  tray.SetAnchors({0, 0}, {1, 0});
  tray.SetPivot({0.5f, 0});
  const float rowHeight = 1.0f / 4;
  for (int r = 0; r < 4; ++r) {
    const std::string keys = r < 3 ? kRows[r] : " ";
    const float width = r < 3 ? 1.0f / 10 : 0.5f;
    // Centres the row: nine keys of 0.1 start at (1 - 0.9) / 2 = 0.05. The space bar runs from
    // 0.25 to 0.75.
    const float left = r < 3 ? (1.0f - width * keys.size()) / 2 : 0.25f;
    const float top = 1.0f - r * rowHeight;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      engine::GameObject* key = Panel(tray_, std::string("Key") + keys[k], {0.36f, 0.37f, 0.42f, 1});
      ui::RectTransform& rt = ui::RectTransform::Of(*key);
      rt.SetAnchors({left + width * k, top - rowHeight}, {left + width * (k + 1), top});
      // Insets each key, leaving gaps of 8 pixels between neighbours and 12 between rows.
      rt.SetOffsetMin({4, 6});
      rt.SetOffsetMax({-4, -6});
      if (keys[k] != ' ') Text(key, "Cap", std::string(1, keys[k]), 30, {0.95f, 0.95f, 0.97f, 1}, true);
    }
  }
  tray_->SetActive(false);
}

void KeyboardAreaView::LateUpdate() {
  const ui::Rect area = ui::Screen::Of(device()).keyboardArea();
  const bool up = area.height > 0;
  if (up) {
    ui::RectTransform& tray = ui::RectTransform::Of(*tray_);
    tray.SetOffsetMin({0, 0});
    tray.SetOffsetMax({0, area.height});
  }
  if (tray_->activeSelf() != up) tray_->SetActive(up);
}

}  // namespace hummbox::overlays
