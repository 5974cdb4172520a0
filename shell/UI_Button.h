// UI_Button: the common feel of a button — it shrinks while pressed and springs back on release,
// plays a click sound through the audio service and a haptic pulse (when the haptics setting is
// on), and looks dimmed while marked not interactable. The mark is its own: the button stays
// clickable, and a click while marked plays the disabled sound and a warning pulse, leaving
// what the click means to the screen's own handler.
//
// Needs: platform/ui (Button, CanvasGroup, pointer events), platform/tween, platform/haptics,
// shell (AudioManager, SettingsManager).
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/PointerEvents.h"

namespace hummbox::shell {

class UI_Button : public engine::Component, public ui::PointerDownHandler, public ui::PointerUpHandler {
 public:
  float m_ClickScale = 0.8f;  // scale while pressed
  float m_Duration = 0.2f;    // seconds of each press or release animation
  bool m_EnableClickScale = true;
  bool m_EnableHapticsFeedback = true;
  engine::Handle<audio::AudioClip> m_EnabledClickClip, m_DisabledClickClip;

  static constexpr float kDimmedAlpha = 0.5f;

  void OnPointerDown(const ui::PointerEvent& e) override;
  void OnPointerUp(const ui::PointerEvent& e) override;
  void OnButtonClick();
  void SetInteractable(bool state);
  bool interactable() const { return interactable_; }

 protected:
  void Awake() override;
  void Start() override;

 private:
  void ScaleTo(float scale);

  engine::Handle<ui::Button> btn;
  engine::Handle<ui::CanvasGroup> cg;
  bool interactable_ = true;
};

}  // namespace hummbox::shell
