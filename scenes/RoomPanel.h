// RoomPanel: the designer data of the main menu's room panel — the quick play button, the
// capacity field with the create-room button, the code field with the join button, the status
// line under them, and the microphone pop-up over the whole menu — wired into one
// SessionUIManager on the panel. The panel keeps its two fields above an on-screen keyboard.
//
// The objects the bots and tests press keep these names: "QuickPlayButton",
// "CreateSessionButton", "JoinSessionButton", "MaxPlayersInput", "SessionCodeInput",
// "RoomStatus" (its label "RoomStatusText"), "MicrophonePermissionPopup" with
// "EnableMicrophoneButton" and "MicrophonePopupCloseButton".
//
//   scenes::BuildRoomPanel(mainPanel, canvas);
//
// Needs: multiplayer (SessionUIManager, KeepAboveKeyboard), platform/ui, scenes/ScreenKit, scenes/SettingsControls.
#pragma once

#include "platform/engine/GameObject.h"
#include "shell/SessionUIManager.h"

namespace hummbox::scenes {

// Builds the panel on `parent` (the main panel) and the pop-up on `canvas`.
multiplayer::SessionUIManager* BuildRoomPanel(engine::GameObject* parent, engine::GameObject* canvas);

}  // namespace hummbox::scenes
