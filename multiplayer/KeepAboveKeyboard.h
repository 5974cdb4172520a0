// KeepAboveKeyboard: keeps a panel with text fields clear of the on-screen keyboard. While one of
// its listed fields has the focus and the keyboard is up, it slides the panel up just far enough
// to leave `gap` pixels above the keyboard, and glides it back when the keyboard goes, with an
// exponential approach in unscaled time (so it also moves while the game is paused). It works
// only in a screen-overlay canvas; elsewhere it logs once and switches itself off.
//
// Needs: platform/ui (RectTransform, Canvas, InputField, Screen keyboard area), platform/engine.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"

namespace hummbox::multiplayer {

class KeepAboveKeyboard : public engine::Component {
 public:
  std::vector<engine::Handle<ui::InputField>> inputFields;
  float gap = 24;               // screen pixels between the keyboard's top and the panel
  float fallbackHeight = 0.45f;  // the keyboard's share of the screen height when none is reported
  float animationSpeed = 15;    // per second, of the approach to the target lift

  // The lift now, in the parent's local units (0 at rest).
  float CurrentOffset() const { return currentOffset; }

 protected:
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  bool IsListedInputFocused() const;
  float TargetOffset();

  ui::RectTransform* panel = nullptr;
  ui::RectTransform* parent = nullptr;
  ui::Vec2 originalPosition{};
  float currentOffset = 0;
  bool initialized = false;
};

}  // namespace hummbox::multiplayer
