// MainMenuScene: the designer data of "MainMenu" — a canvas kept whole on any screen shape
// (CanvasFit) with the main panel (title, the profile strip, the room panel, the tickets, store,
// daily rewards and skins buttons, the settings button) and the five secondary panels over it,
// each with its close button, all wired into one MainMenuManager: the coin exchange with the free
// tickets, the store, the daily rewards with their reminder, the skin browser and the settings.
// The settings panel carries the SettingsManager with its three toggles and the privacy-policy
// button (its address is the "links" section's "privacyPolicy" of the device's service settings).
// Every button has the UI_Button feel with the interface's click sounds.
//
//   scenes::RegisterMainMenuScene(device);
//
// Needs: shell (MainMenuManager, SettingsManager, UI_Button, SafeArea), platform/ui,
// platform/audio (the mixer), platform/settings, scenes/ScreenKit, scenes/UiSounds, scenes/CanvasFit.
#pragma once

#include <string_view>

#include "platform/engine/Device.h"
#include "shell/MainMenuManager.h"

namespace hummbox::scenes {

inline constexpr std::string_view kMainMenuSceneName = "MainMenu";

// Builds "MainMenu" on `device` (the builder the scene manager runs).
void BuildMainMenuScene(engine::Device& device);
// Adds "MainMenu" to the device's build.
void RegisterMainMenuScene(engine::Device& device);

}  // namespace hummbox::scenes
