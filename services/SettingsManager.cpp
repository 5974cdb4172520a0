/*
 * Holds the on/off settings for music, interface sounds and haptics, and keeps the stored values,
 * the panel and the audio mixer in step. Awake reads the preferences, and Start connects the
 * buttons and applies what was read. A click flips the field, applies it and saves it at once.
 * Haptics has no mixer level here: its flag is only shown and stored.
 */
#include "services/SettingsManager.h"

#include "platform/engine/Device.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"

namespace hummbox::services {

namespace {

// Only a stored 1 is on; a missing key reads as on.
bool ReadSetting(const char* key) {
  // The default of 1 makes a first start come up with everything on; a stored 0 or 2 reads as off.
  return engine::Device::Current().prefs().GetInt(key, 1) == 1;
}

}  // namespace

SettingsManager* SettingsManager::Instance() {
  return engine::CurrentInstance<SettingsManager>();
}

void SettingsManager::Awake() {
  device().SetInstance(this);  // the last one made is the one in force
  m_MusicIsOn = ReadSetting(MUSIC_KEY);
  m_UIIsOn = ReadSetting(UI_KEY);
  HapticsIsOn = ReadSetting(HAPTICS_KEY);
}

void SettingsManager::Start() {
  Bind(m_MusicButton, &SettingsManager::OnMusicButtonClicked);
  Bind(m_UIButton, &SettingsManager::OnUIButtonClicked);
  Bind(m_HapticsButton, &SettingsManager::OnHapticsButtonClicked);
  if (ui::Button* b = m_PrivacyButton.Get()) b->onClick.AddListener(this, &SettingsManager::OnPrivacyButtonClicked);
  // Applied without a click, so the panel and mixer match the stored values from the start.
  ApplyMusicSetting();
  ApplyUISetting();
  UpdateToggle(m_HapticsButton, HapticsIsOn);
}

void SettingsManager::OnDestroy() {
  // Takes the bare button handle because the privacy button has no toggle around it. A button that
  // is already gone is skipped.
  auto unbind = [this](const engine::Handle<ui::Button>& button, void (SettingsManager::*handler)()) {
    if (ui::Button* b = button.Get()) b->onClick.RemoveListener(this, handler);
  };
  unbind(m_MusicButton.Button, &SettingsManager::OnMusicButtonClicked);
  unbind(m_UIButton.Button, &SettingsManager::OnUIButtonClicked);
  unbind(m_HapticsButton.Button, &SettingsManager::OnHapticsButtonClicked);
  unbind(m_PrivacyButton, &SettingsManager::OnPrivacyButtonClicked);
  device().ClearInstance(this);
}

void SettingsManager::Bind(const SettingToggle& toggle, void (SettingsManager::*handler)()) {
  if (ui::Button* b = toggle.Button.Get()) b->onClick.AddListener(this, handler);
}

void SettingsManager::OnMusicButtonClicked() {
  m_MusicIsOn = !m_MusicIsOn;
  ApplyMusicSetting();
  SaveSetting(MUSIC_KEY, m_MusicIsOn);
}

void SettingsManager::OnUIButtonClicked() {
  m_UIIsOn = !m_UIIsOn;
  ApplyUISetting();
  SaveSetting(UI_KEY, m_UIIsOn);
}

void SettingsManager::OnHapticsButtonClicked() {
  HapticsIsOn = !HapticsIsOn;
  UpdateToggle(m_HapticsButton, HapticsIsOn);
  SaveSetting(HAPTICS_KEY, HapticsIsOn);
}

void SettingsManager::OnPrivacyButtonClicked() {
  // With no address configured the button does nothing.
  if (engine::text::IsBlank(m_PrivacyUrl)) return;
  device().app().OpenURL(m_PrivacyUrl);
}

void SettingsManager::ApplyMusicSetting() {
  ApplyLevel(m_MusicButton, m_MusicIsOn, m_MusicVolumeParameter);
}

void SettingsManager::ApplyUISetting() {
  ApplyLevel(m_UIButton, m_UIIsOn, m_UIVolumeParameter);
}

// Switching off only moves the mixer parameter to the off level; no playback is stopped here.
// Without a mixer the toggle is still updated.
void SettingsManager::ApplyLevel(const SettingToggle& toggle, bool isOn, const std::string& parameter) {
  UpdateToggle(toggle, isOn);
  if (m_MainAudioMixer) m_MainAudioMixer->SetFloat(parameter, isOn ? kOnDb : kOffDb);
}

// The two objects get opposite states, so one is shown at a time; either may be absent.
void SettingsManager::UpdateToggle(const SettingToggle& toggle, bool isOn) {
  if (engine::GameObject* on = toggle.ToggleOn.Get()) on->SetActive(isOn);
  if (engine::GameObject* off = toggle.ToggleOff.Get()) off->SetActive(!isOn);
}

void SettingsManager::SaveSetting(const std::string& key, bool isOn) {
  engine::Preferences& prefs = engine::Device::Current().prefs();
  // Writes the same 1 that ReadSetting takes as on, so the two must change together.
  prefs.SetInt(key, isOn ? 1 : 0);
  // Saved on every click instead of waiting for a later save.
  prefs.Save();
}

}  // namespace hummbox::services
