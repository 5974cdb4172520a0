// StartScreen: the designer data of the start scene's screen — the game's name, a status line
// and the StartSceneManager that writes the start-up chain's texts there and then loads
// "MainMenu". The canvas picks its scaling for the screen's shape once (AspectRatio); the
// screen keeps to the safe area.
//
// Needs: shell (StartSceneManager, AspectRatio, SafeArea, BubbleEffect), platform/ui, scenes/ScreenKit.
#pragma once

#include "platform/engine/Device.h"
#include "shell/StartSceneManager.h"

namespace hummbox::scenes {

// Builds the screen in the scene being built.
shell::StartSceneManager* BuildStartScreen(engine::Device& device);

}  // namespace hummbox::scenes
