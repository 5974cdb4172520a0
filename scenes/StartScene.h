// StartScene: the designer data of the scene the game loads first — the long-lived objects, each
// on an object of its own and kept across every later scene load: the room controller
// SessionManager (with the networked player's template), the profile owner PlayerDataManager and
// the sound-pack updater ImitorSoundUpdater (given the device's sound library, whose runtime list
// it sets), the audio service AudioManager (music, effects and interface sources on the
// device's mixer), the advertising front AdsManager with its InterstitialAds and RewardedAds (units
// from the device's "ads" settings); CloudMessaging, which starts analytics on its first frame; and
// the start screen (StartScreen), which shows the start-up chain that loading
// the scene starts and then loads "MainMenu".
//
//   scenes::RegisterStartScene(device);
//   device.scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
//
// Needs: multiplayer (SessionManager), profile (PlayerDataManager), shell (ImitorSoundUpdater,
// AudioManager, AdsManager, CloudMessaging), platform/audio, platform/ads, scenes/GameScene (the
// player template), scenes/GameAssets (the sound library), scenes/StartScreen.
#pragma once

#include <string_view>

#include "platform/engine/Device.h"

namespace hummbox::scenes {

inline constexpr std::string_view kStartSceneName = "Start";

// Builds the start scene on `device` (the builder the scene manager runs).
void BuildStartScene(engine::Device& device);
// Adds the start scene to the device's build.
void RegisterStartScene(engine::Device& device);

}  // namespace hummbox::scenes
