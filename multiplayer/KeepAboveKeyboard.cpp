/*
 * Each frame puts the panel back at its resting position, measures the lift needed from there and
 * applies an eased part of it. Start records the resting position once, and the panel is not moved
 * until that has succeeded. Disabling returns it to rest at once, without a glide.
 */
#include "multiplayer/KeepAboveKeyboard.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Screen.h"

namespace hummbox::multiplayer {

void KeepAboveKeyboard::Start() {
  panel = &ui::RectTransform::Of(gameObject());
  parent = panel->parentRect();
  ui::Canvas* canvas = GetComponentInParent<ui::Canvas>();
  ui::Canvas* root = panel->rootCanvas();
  if (!parent || !canvas || !root || root->renderMode != ui::RenderMode::ScreenSpaceOverlay) {
    device().log().Error("[KeepAboveKeyboard] " + name() +
                         " needs a parent layout rectangle in a screen-overlay canvas; switching off.");
    SetEnabled(false);
    return;
  }
  // Layout is brought up to date first, so that the position stored as rest is the laid-out one.
  ui::Canvas::ForceUpdateCanvases();
  originalPosition = panel->anchoredPosition();
  initialized = true;
}

bool KeepAboveKeyboard::IsListedInputFocused() const {
  for (const auto& entry : inputFields) {
    const ui::InputField* field = entry.Get();
    if (field && field->isActiveAndEnabled() && field->isFocused()) return true;
  }
  return false;
}

float KeepAboveKeyboard::TargetOffset() {
  const ui::Screen& screen = ui::Screen::Of(device());
  if (!IsListedInputFocused() || !screen.keyboardVisible()) return 0;
  const auto corners = panel->GetWorldCorners();
  float bottom = corners[0].y;
  for (const ui::Vec2& corner : corners) bottom = std::min(bottom, corner.y);
  float keyboard = screen.keyboardHeight();
  if (keyboard <= 0) keyboard = fallbackHeight * static_cast<float>(screen.height());
  // With a keyboard of 900, a gap of 24 and the panel's bottom at 300, the lift is 624; with the
  // bottom at 1000 the sum is -76, so the panel stays put.
  const float lift = std::max(0.0f, keyboard + gap - bottom);
  // The lift in the parent's units, so the canvas's scaling counts.
  return parent->InverseTransformPoint({0, lift}).y - parent->InverseTransformPoint({0, 0}).y;
}

void KeepAboveKeyboard::LateUpdate() {
  if (!initialized) return;
  // Measured from rest, because a panel already lifted would report a smaller need and sink again.
  panel->SetAnchoredPosition(originalPosition);
  const float target = TargetOffset();
  // At speed 15 and 1/60 s, t is about 0.22 of the remaining distance; the exponential keeps the
  // glide alike at other frame rates.
  const float t = std::clamp(1.0f - std::exp(-animationSpeed * device().time().unscaledDeltaTime()), 0.0f, 1.0f);
  currentOffset += (target - currentOffset) * t;
  panel->SetAnchoredPosition({originalPosition.x, originalPosition.y + currentOffset});
}

void KeepAboveKeyboard::OnDisable() {
  if (initialized) panel->SetAnchoredPosition(originalPosition);
  currentOffset = 0;
}

}  // namespace hummbox::multiplayer
