#include "scenes/StartScene.h"

#include <memory>

#include "multiplayer/SessionManager.h"
#include "profile/PlayerDataManager.h"
#include "scenes/GameAssets.h"
#include "scenes/GameScene.h"
#include "shell/ImitorSoundUpdater.h"

namespace hummbox::scenes {

void BuildStartScene(engine::Device& device) {
  auto* updater = device.CreateObject("ImitorSoundUpdater")->AddComponent<shell::ImitorSoundUpdater>();
  updater->soundLibrary = &GameAssets::Of(device).soundLibrary();
  device.CreateObject("PlayerDataManager")->AddComponent<profile::PlayerDataManager>();
  auto* session = device.CreateObject("SessionManager")->AddComponent<multiplayer::SessionManager>();
  session->soundUpdater = updater;
  session->m_PlayerPrefab = std::make_shared<const engine::Prefab>(PlayerTemplate());
}

void RegisterStartScene(engine::Device& device) {
  device.scenes().Register(std::string(kStartSceneName), BuildStartScene);
}

}  // namespace hummbox::scenes
