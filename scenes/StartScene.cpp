#include "scenes/StartScene.h"

#include <memory>

#include "multiplayer/MicrophonePermissionManager.h"
#include "multiplayer/SessionManager.h"
#include "platform/ads/AdsSdk.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "profile/DailyRewardsManager.h"
#include "profile/PlayerDataManager.h"
#include "scenes/ConnectivityPopup.h"
#include "scenes/DailyRewardTable.h"
#include "scenes/GameAssets.h"
#include "scenes/GameScene.h"
#include "scenes/StartScreen.h"
#include "services/AdsManager.h"
#include "services/AudioManager.h"
#include "services/CloudMessaging.h"
#include "services/ImitorSoundUpdater.h"
#include "services/SettingsManager.h"

namespace hummbox::scenes {

namespace {

// The audio service with its three sources, each playing into its group of the device's mixer.
void BuildAudioManager(engine::Device& device) {
  engine::GameObject* object = device.CreateObject("AudioManager");
  auto* manager = object->AddComponent<services::AudioManager>();
  audio::AudioMixer& mixer = audio::AudioSystem::Of(device).mixer();
  manager->m_AudioMixer = &mixer;
  auto source = [&](const char* name, const char* group) {
    auto* s = device.CreateObject(name, object)->AddComponent<audio::AudioSource>();
    s->SetOutputAudioMixerGroup(mixer.FindGroup(group));
    return s;
  };
  // The menu's music loops from start-up on; the "Game" scene holds it while a match runs.
  audio::AudioSource* music = source("MusicSource", "Music");
  music->SetLoop(true);
  music->SetClip(GameAssets::Of(device).musicClip());
  music->Play();
  manager->m_MusicSource = music;
  manager->m_SFXSource = source("SFXSource", "SFX");
  manager->m_UISource = source("UISource", "UI");
}

// The advertising front with its two loaders on one object, their units from the device's "ads"
// settings; it starts the SDK as it wakes.
void BuildAdsFront(engine::Device& device) {
  const ads::AdsSettings& settings = ads::AdsSdk::Of(device).settings();
  engine::GameObject* object = device.CreateObject("AdsManager");
  object->AddComponent<services::InterstitialAds>()->adUnitId = settings.interstitialUnitId;
  object->AddComponent<services::RewardedAds>()->adUnitId = settings.rewardedUnitId;
  object->AddComponent<services::AdsManager>();
}

}  // namespace

void BuildStartScene(engine::Device& device) {
  auto* updater = device.CreateObject("ImitorSoundUpdater")->AddComponent<services::ImitorSoundUpdater>();
  updater->soundLibrary = &GameAssets::Of(device).soundLibrary();
  device.CreateObject("PlayerDataManager")->AddComponent<profile::PlayerDataManager>();
  device.CreateObject("DailyRewardsManager")->AddComponent<profile::DailyRewardsManager>()->m_Rewards =
      DailyRewardTable();
  auto* session = device.CreateObject("SessionManager")->AddComponent<multiplayer::SessionManager>();
  session->soundUpdater = updater;
  session->m_PlayerPrefab = std::make_shared<const engine::Prefab>(PlayerTemplate());
  device.CreateObject("MicrophonePermissionManager")->AddComponent<multiplayer::MicrophonePermissionManager>();
  BuildAudioManager(device);
  // The stored music and interface settings reach the mixer before the first sound is mixed.
  device.CreateObject("StartSettings")->AddComponent<services::SettingsManager>()->m_MainAudioMixer =
      &audio::AudioSystem::Of(device).mixer();
  BuildAdsFront(device);
  device.CreateObject("CloudMessaging")->AddComponent<services::CloudMessaging>();
  BuildStartScreen(device);
  BuildConnectivityMonitor(device);
}

void RegisterStartScene(engine::Device& device) {
  device.scenes().Register(std::string(kStartSceneName), BuildStartScene);
}

}  // namespace hummbox::scenes
