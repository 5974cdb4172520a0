/*
 * Adds the common feel to ScreenKit's plain button and builds the settings rows from the result.
 * The SettingsManager is created first and its fields are then filled row by row. No click is
 * bound here: the toggles and the privacy button are only handed to that manager.
 */
#include "scenes/SettingsControls.h"

#include "platform/audio/AudioSystem.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/ui/CanvasGroup.h"
#include "scenes/ScreenKit.h"
#include "scenes/UiSounds.h"
#include "shell/UI_Button.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;

// One setting's row: its name and a toggle that shows ON or OFF.
services::SettingToggle ToggleRow(GameObject* box, const std::string& name, const std::string& caption, float y) {
  // The label hangs from the box's left edge and the toggle from its right, each 70 in, so a row
  // adapts to the width of the box.
  Text(box, name + "Label", caption, 52, kInk, {0, 1}, {70, y}, {420, 110})->alignment = ui::TextAnchor::MiddleLeft;
  ui::Button* button = FeltButton(box, name + "Toggle", "", kBox, {1, 1}, {-70, y}, {240, 110});
  // Makes one face of the toggle, as large as the button itself. Both faces are left active here;
  // showing the one that fits the setting is up to the holder of the returned toggle.
  auto state = [&](const char* label, const char* text, ui::Color color) {
    GameObject* g = Box(&button->gameObject(), label, color, kCenter, {0, 0}, {240, 110});
    Line(g, "Caption", text, 48, kInk);
    return g;
  };
  services::SettingToggle toggle;
  toggle.Button = button;
  toggle.ToggleOn = state("On", "ON", kGreen);
  toggle.ToggleOff = state("Off", "OFF", kGrey);
  return toggle;
}

}  // namespace

// Meant to be called once per button, since each call adds another group and UI_Button; buttons
// from FeltButton have had it already.
ui::Button* Feel(ui::Button* button) {
  GameObject& g = button->gameObject();
  g.AddComponent<ui::CanvasGroup>();
  auto* feel = g.AddComponent<shell::UI_Button>();
  UiSounds& sounds = UiSounds::Of(g.device());
  feel->m_EnabledClickClip = sounds.click();
  feel->m_DisabledClickClip = sounds.disabledClick();
  return button;
}

ui::Button* FeltButton(GameObject* parent, const std::string& name, const std::string& caption, ui::Color color,
                       ui::Vec2 anchor, ui::Vec2 position, ui::Vec2 size, float captionSize) {
  return Feel(Button(parent, name, caption, color, anchor, position, size, captionSize));
}

services::SettingsManager* BuildSettingsControls(GameObject* host, GameObject* box, float top) {
  engine::Device& device = host->device();
  auto* settings = host->AddComponent<services::SettingsManager>();
  // Rows are 110 tall and 140 apart, which leaves 30 between them: with `top` at -200 they hang at
  // -200, -340 and -480, and the privacy button at -640.
  settings->m_MusicButton = ToggleRow(box, "Music", "Music", top);
  settings->m_UIButton = ToggleRow(box, "UISounds", "Sounds", top - 140);
  settings->m_HapticsButton = ToggleRow(box, "Haptics", "Haptics", top - 280);
  settings->m_PrivacyButton =
      FeltButton(box, "PrivacyButton", "Privacy Policy", kGrey, kTop, {0, top - 440}, {560, 120}, 44);
  settings->m_PrivacyUrl =
      settings::ReadString(settings::ServiceSettings::Of(device).Section("links"), "privacyPolicy");
  settings->m_MainAudioMixer = &audio::AudioSystem::Of(device).mixer();
  return settings;
}

}  // namespace hummbox::scenes
