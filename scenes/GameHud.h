// GameHud: the designer data of the "Game" scene's screen — a canvas with the top bar (ticket
// and coin balances, settings), the lobby, game and final panels, the exit confirmation, the
// settings panel (music, sounds, haptics, privacy policy) and the no-tickets pop-up, the two
// waveform views and the final board's row template, all wired into one ImitorUIManager. Laid
// out on a 1080 × 1920 portrait reference that the canvas keeps whole on any screen shape
// (CanvasFit).
//
//   auto* hud = scenes::BuildGameHud(device);   // then set its gameManager, recordingManager, votingManager
//
// Needs: match (HUD, board, waveform view), platform/ui, platform/overlays (widget helpers),
// scenes/ScreenKit, scenes/SettingsControls.
#pragma once

#include "match/ImitorUIManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Scene.h"

namespace hummbox::scenes {

// Builds the screen in the scene being built; the HUD's managers are left for the caller.
match::ImitorUIManager* BuildGameHud(engine::Device& device);
// The final board's row: name, likes, dislikes, score, the place badges and the winner tag.
engine::Prefab FinalScoreRowTemplate();

}  // namespace hummbox::scenes
