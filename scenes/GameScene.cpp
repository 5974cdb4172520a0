#include "scenes/GameScene.h"

#include <string>

#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorPortraitCameraController.h"
#include "match/ImitorRecordingManager.h"
#include "match/ImitorUIManager.h"
#include "match/ImitorVotingManager.h"
#include "match/PlayerNamePlate.h"
#include "platform/anim/Camera.h"
#include "platform/anim/VirtualCamera.h"
#include "platform/audio/AudioSource.h"
#include "platform/net/NetObject.h"
#include "scenes/GameAssets.h"
#include "scenes/GameHud.h"
#include "shell/MusicSilencer.h"

namespace hummbox::scenes {

namespace {

// The players stand in a row facing the camera, slot 0 on the left, all four within the
// width a portrait screen shows of the camera's view.
constexpr float kSpawnSpacing = 1.4f;
constexpr float kCameraHalfHeight = 5;
constexpr int kSpawnPoints = 4;

}  // namespace

void BuildGameScene(engine::Device& device) {
  GameAssets& assets = GameAssets::Of(device);

  auto* camera = device.CreateObject("Main Camera");
  camera->transform().SetPosition({0, 1.5f, -10});
  camera->AddComponent<anim::Camera>()->orthographicSize = kCameraHalfHeight;
  // The rig the portrait camera points: it starts where the main camera stands and glides to
  // the character in focus.
  auto* rig = device.CreateObject("PortraitCamera");
  rig->transform().SetPosition({0, 1.5f, -10});
  auto* virtualCamera = rig->AddComponent<anim::VirtualCamera>();
  virtualCamera->followOffset = {0, 0, -10};
  virtualCamera->damping = 0.25f;
  auto* portrait = rig->AddComponent<match::ImitorPortraitCameraController>();

  auto* spawnRoot = device.CreateObject("SpawnPoints");
  std::vector<engine::Handle<engine::GameObject>> spawnPoints;
  for (int i = 0; i < kSpawnPoints; ++i) {
    auto* point = device.CreateObject("SpawnPoint " + std::to_string(i + 1), spawnRoot);
    point->transform().SetLocalPosition({(i - (kSpawnPoints - 1) / 2.0f) * kSpawnSpacing, 0, 0});
    spawnPoints.emplace_back(point);
  }

  auto* reference = device.CreateObject("ReferenceAudio");
  auto* source = reference->AddComponent<audio::AudioSource>();
  // Only the reference sound and the takes are heard in a match; the menu's music waits.
  reference->AddComponent<shell::MusicSilencer>();

  match::ImitorUIManager* hud = BuildGameHud(device);
  match::ImitorAudioVisualizer* referenceView = hud->referenceVisualizer.Get();
  // One view for the live take while recording and for each take played back while voting.
  match::ImitorAudioVisualizer* recordingView = hud->recordingVisualizer.Get();

  // Networked: it relays the takes and runs the vote; its own source plays the takes back.
  auto* votingObject = device.CreateObject("ImitorVotingManager");
  votingObject->AddComponent<net::NetObject>();
  auto* voting = votingObject->AddComponent<match::ImitorVotingManager>();
  auto* playback = votingObject->AddComponent<audio::AudioSource>();

  auto* recorder = device.CreateObject("ImitorRecordingManager")->AddComponent<match::ImitorRecordingManager>();

  auto* manager = device.CreateObject("ImitorGameManager");
  manager->AddComponent<net::NetObject>();
  auto* controller = manager->AddComponent<match::ImitorGameManager>();
  controller->soundVisualizer = referenceView;
  controller->recordingManager = recorder;
  controller->votingManager = voting;
  controller->spawnPoints = std::move(spawnPoints);
  controller->prepareToRecordClip = assets.prepareToRecordClip();
  controller->soundCategory = &assets.soundLibrary();
  controller->soundAudioSource = source;

  voting->gameManager = controller;
  voting->audioSource = playback;
  voting->audioVisualizer = recordingView;

  recorder->gameManager = controller;
  recorder->votingManager = voting;
  recorder->audioVisualizer = recordingView;

  hud->gameManager = controller;
  hud->recordingManager = recorder;
  hud->votingManager = voting;

  portrait->gameManager = controller;
  portrait->votingManager = voting;
}

void RegisterGameScene(engine::Device& device) { device.scenes().Register(std::string(kGameSceneName), BuildGameScene); }

engine::Prefab PlayerTemplate() {
  return {std::string(kPlayerTemplateName), [](engine::GameObject& root) {
            engine::Device& device = root.device();
            GameAssets& assets = GameAssets::Of(device);
            root.AddComponent<net::NetObject>();
            auto* model = device.CreateObject("CharacterModel", &root);
            auto* plateObject = device.CreateObject("NamePlate", &root);
            plateObject->transform().SetLocalPosition({0, 2.4f, 0});
            device.CreateObject("Label", plateObject)->AddComponent<match::TextLabel>();
            auto* plate = plateObject->AddComponent<match::PlayerNamePlate>();
            auto* focus = device.CreateObject("CameraFocus", &root);
            focus->transform().SetLocalPosition({0, 1.5f, 0});

            auto* player = root.AddComponent<match::ImitorPlayer>();
            player->characterModel = model;
            player->playerNamePlate = plate;
            player->skinDatabase = &assets.skins();
            player->m_DefaultSkin = assets.defaultSkin();
            player->cameraFocusPoint = focus;
          }};
}

std::vector<engine::Prefab> NetworkTemplates() { return {PlayerTemplate()}; }

}  // namespace hummbox::scenes
