// SettingsManager: the settings panel — music, interface sounds and haptics, each an on/off
// toggle kept in the device's preferences (saved at once on every change) and, for the two
// sounds, applied to the mixer as 0 dB (on) or −80 dB (off); and the privacy-policy button,
// which opens the designer-set address through the app's URL opener. UI_Button reads
// HapticsIsOn before it plays a haptic pulse.
//
// Needs: platform/engine (Component, Preferences, Application), platform/ui (Button),
// platform/audio (mixer).
#pragma once

#include <string>

#include "platform/audio/AudioMixer.h"
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "services/SettingToggle.h"

namespace hummbox::services {

class SettingsManager : public engine::Component {
 public:
  static constexpr const char* MUSIC_KEY = "Settings_Music";
  static constexpr const char* UI_KEY = "Settings_UI";
  static constexpr const char* HAPTICS_KEY = "Settings_Haptics";
  static constexpr float kOnDb = 0;
  static constexpr float kOffDb = audio::AudioMixer::kSilentDb;

  SettingToggle m_MusicButton, m_UIButton, m_HapticsButton;
  engine::Handle<ui::Button> m_PrivacyButton;
  std::string m_PrivacyUrl;
  audio::AudioMixer* m_MainAudioMixer = nullptr;  // the device's mixer; none: levels stay as they are
  std::string m_MusicVolumeParameter = "MusicVolume";
  std::string m_UIVolumeParameter = "UIVolume";
  bool HapticsIsOn = true;

  static SettingsManager* Instance();

  void OnMusicButtonClicked();
  void OnUIButtonClicked();
  void OnHapticsButtonClicked();
  void OnPrivacyButtonClicked();
  void ApplyMusicSetting();
  void ApplyUISetting();
  bool MusicIsOn() const { return m_MusicIsOn; }
  bool UIIsOn() const { return m_UIIsOn; }

  static void UpdateToggle(const SettingToggle& toggle, bool isOn);
  static void SaveSetting(const std::string& key, bool isOn);

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ApplyLevel(const SettingToggle& toggle, bool isOn, const std::string& parameter);
  void Bind(const SettingToggle& toggle, void (SettingsManager::*handler)());

  bool m_MusicIsOn = true;
  bool m_UIIsOn = true;
};

}  // namespace hummbox::services
