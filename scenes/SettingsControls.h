// SettingsControls: the settings' controls as the screens show them — the common button feel
// (press animation, click sounds, haptic pulse) and the three toggle rows with the
// privacy-policy button, wired into a SettingsManager on an object that stays active, so the
// stored levels reach the mixer as the screen opens. The menu's settings panel and the game
// HUD's settings dialog both carry them.
//
// Needs: shell (SettingsManager, UI_Button), platform/ui, platform/audio (the mixer),
// platform/settings (the privacy address), scenes/ScreenKit, scenes/UiSounds.
#pragma once

#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Button.h"
#include "services/SettingsManager.h"

namespace hummbox::scenes {

// Gives a button the common press, sound and pulse (a group for its dimmed look, UI_Button).
ui::Button* Feel(ui::Button* button);
// A captioned button with the common feel.
ui::Button* FeltButton(engine::GameObject* parent, const std::string& name, const std::string& caption, ui::Color color,
                       ui::Vec2 anchor, ui::Vec2 position, ui::Vec2 size, float captionSize = 52);
// The music, sounds and haptics rows from `top` down in `box`, and the privacy button under
// them; the SettingsManager sits on `host`. The privacy address is the "links" section's
// "privacyPolicy" of the device's service settings.
services::SettingsManager* BuildSettingsControls(engine::GameObject* host, engine::GameObject* box, float top);

}  // namespace hummbox::scenes
