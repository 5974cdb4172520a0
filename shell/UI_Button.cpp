/*
 * Adds press animation, sound and haptics to the button on the same object. Pointer events drive
 * the scale and the button's own click event drives the feedback, while interactable_ picks the
 * enabled or disabled variant of each.
 */
#include "shell/UI_Button.h"

#include "platform/haptics/Haptics.h"
#include "platform/tween/Tweens.h"
#include "services/AudioManager.h"
#include "services/SettingsManager.h"

namespace hummbox::shell {

void UI_Button::Awake() {
  btn = GetComponent<ui::Button>();
  cg = GetComponent<ui::CanvasGroup>();
}

void UI_Button::Start() {
  if (ui::Button* b = btn.Get()) b->onClick.AddListener(this, &UI_Button::OnButtonClick);
}

// Sets x and y alike and keeps z at 1. Release aims at scale 1, so a button whose resting scale
// differs would end at 1.
void UI_Button::ScaleTo(float scale) {
  tween::Tweens::Of(device()).ScaleTo(gameObject(), {scale, scale, 1}, m_Duration).SetEase(tween::Ease::OutSine);
}

void UI_Button::OnPointerDown(const ui::PointerEvent&) {
  if (interactable_ && m_EnableClickScale) ScaleTo(m_ClickScale);
}

void UI_Button::OnPointerUp(const ui::PointerEvent&) {
  // Springs back whatever the mark says, so a press that began before the mark changed ends whole.
  if (m_EnableClickScale) ScaleTo(1);
}

void UI_Button::OnButtonClick() {
  audio::AudioClip* clip = (interactable_ ? m_EnabledClickClip : m_DisabledClickClip).Get();
  // A missing audio service or clip skips the sound only; the haptic pulse is decided separately.
  if (services::AudioManager* audio = services::AudioManager::Instance(); audio && clip)
    audio->PlayAudioClip(clip, services::AudioManager::AudioType::UI, 1);
  services::SettingsManager* settings = services::SettingsManager::Instance();
  if (m_EnableHapticsFeedback && settings && settings->HapticsIsOn)
    haptics::Haptics::Of(device()).Play(interactable_ ? haptics::Preset::LightImpact : haptics::Preset::Warning);
}

void UI_Button::SetInteractable(bool state) {
  interactable_ = state;
  // Only the alpha changes; without a CanvasGroup the mark still applies, just without dimming.
  if (ui::CanvasGroup* group = cg.Get()) group->alpha = state ? 1.0f : kDimmedAlpha;
}

}  // namespace hummbox::shell
