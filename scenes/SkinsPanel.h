// SkinsPanel: the designer data of the skin browser in the skins panel — a window onto the
// preview stage (the preview root and its camera, far from anything else in the world), the
// skin's name, previous and next buttons, a lock marker, and one select button that shows the
// price with a coin while the skin is not owned and "Select Skin" or "Selected" once it is.
//
//   scenes::BuildSkinsPanel(canvas, box);   // box: the skins panel's box
//
// Needs: shell/SkinSelectionUI, scenes/GameAssets (the skin database), platform/overlays
// (FigureView), platform/anim (Camera), scenes/ScreenKit, scenes/SettingsControls (FeltButton).
#pragma once

#include "platform/engine/GameObject.h"
#include "shell/SkinSelectionUI.h"

namespace hummbox::scenes {

// Builds the browser into `box`; its cameras and preview root go on `canvas`'s scene.
shell::SkinSelectionUI* BuildSkinsPanel(engine::GameObject* canvas, engine::GameObject* box);

}  // namespace hummbox::scenes
