// MenuTour: writes a PNG of the start screen and of the main menu with each of its panels open
// on the player's device, for looking at them as a player would. The panels are opened and
// closed by clicks through the real pointer path; then the skin browser on two skins, the
// exchange with a card chosen, the store glided to its tickets section, the advertising front's
// interstitial over the menu (when one has loaded), closed again once it may close, and the room
// panel's states with the microphone pop-up.
//
// Needs: scenes/LocalParty (the player's device), platform/ui (Screen, UiDriver), services/AdsManager,
// platform/ads.
#pragma once

#include <filesystem>

#include "scenes/LocalParty.h"

namespace hummbox::app {

// The start screen as it shows now, as `name`.png; false when it could not be written.
bool ShootStartScreen(scenes::LocalParty& party, const std::filesystem::path& folder, const char* name = "start");
// The menu, the daily rewards (pop-up, a claimable day, then the claimed day waiting), then each
// panel opened from it and closed again, then the room panel's states and the microphone pop-up
// (and, on a touch screen, the panel above the keyboard while a code is typed);
// false when a shot or click failed.
bool ShootMenu(scenes::LocalParty& party, const std::filesystem::path& folder);

}  // namespace hummbox::app
