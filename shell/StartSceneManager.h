// StartSceneManager: the start scene's screen. On its first frame it waits on the room
// controller's start-up chain, showing each of the chain's status texts on its label, then loads
// the main-menu scene in place of the start scene. A failed start-up shows "Startup failed: "
// and why, and stays.
//
// Needs: platform/engine (Component, Task, scenes), platform/ui (Label), multiplayer
// (SessionManager).
#pragma once

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Task.h"
#include "platform/ui/Label.h"

namespace hummbox::multiplayer {
class SessionManager;
}

namespace hummbox::shell {

class StartSceneManager : public engine::Component {
 public:
  std::string m_MainMenuScene = "MainMenu";
  engine::Handle<ui::Label> m_StartSceneStatusText;  // none: status texts go nowhere

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Task<void> StartUpAsync();
  void OnInitializationStatusChanged(const std::string& message, bool inProgress);
  void SetStatus(const std::string& message);
  void Unsubscribe();

  engine::Handle<multiplayer::SessionManager> m_SessionManager;
};

}  // namespace hummbox::shell
