// GameScene: the designer data of the match scene "Game" — the match controller with its
// references, four spawn points, the reference audio source and its waveform view, the networked
// voting manager with its playback source, the local recorder, the recording waveform view they
// share, the HUD with its panels (GameHud), the main camera and the portrait camera rig; and
// the player template ("Player"), a networked object with ImitorPlayer, a name plate, a
// character-model parent and a camera focus point.
//
//   scenes::RegisterGameScene(device);         // "Game" joins the device's build
//   net.Config().templates = scenes::NetworkTemplates();
//
// Needs: match, profile, platform/net, platform/audio, platform/anim, scenes/GameAssets,
// scenes/GameHud.
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Scene.h"

namespace hummbox::scenes {

inline constexpr std::string_view kGameSceneName = "Game";
inline constexpr std::string_view kPlayerTemplateName = "Player";

// Builds "Game" on `device` (the builder the scene manager runs).
void BuildGameScene(engine::Device& device);
// Adds "Game" to the device's build.
void RegisterGameScene(engine::Device& device);
// The networked player object's template.
engine::Prefab PlayerTemplate();
// Every template the networking layer may spawn; the same list on every peer.
std::vector<engine::Prefab> NetworkTemplates();

}  // namespace hummbox::scenes
