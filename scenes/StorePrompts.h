// StorePrompts: the store's prompts in the scenes — on the main menu the update panel
// (UpdateManager) and the review prompt (RateUsManager) with its "Rate Us" button, and on the
// game's final board the allowance that lets the review prompt open by itself when the player
// is back in the menu after a finished match (AutoRateUs).
//
// Needs: shell (UpdateManager, RateUsManager, AutoRateUs), scenes/ScreenKit.
#pragma once

#include "platform/engine/GameObject.h"

namespace hummbox::scenes {

// The panels on `canvas`, the "Rate Us" button on `menuPanel`.
void BuildStorePrompts(engine::GameObject* canvas, engine::GameObject* menuPanel);
// AutoRateUs on `finalPanel`: it wakes when the first final board of the run is shown.
void AllowReviewAfterMatch(engine::GameObject* finalPanel);

}  // namespace hummbox::scenes
