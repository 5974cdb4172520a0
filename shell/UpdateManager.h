// UpdateManager: asks the store once, on its first frame, whether a newer build can be installed
// with the immediate (blocking) in-app update; if so it shows the update panel, whose button
// starts that update and leaves the rest to the store's own update screen.
//
// Needs: platform/store (update client), platform/ui (Button), platform/engine (Component, Routine, Log).
#pragma once

#include "platform/engine/Component.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"

namespace hummbox::shell {

class UpdateManager : public engine::Component {
 public:
  engine::Handle<engine::GameObject> m_UpdatePanel;
  engine::Handle<ui::Button> m_UpdateButton;

  void ShowUpdatePanel();
  void HideUpdatePanel();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Routine CheckForUpdate();
  engine::Routine StartUpdate();
  void OnUpdateButtonClicked();

  store::Store* appUpdateManager = nullptr;
  store::AppUpdateInfo appUpdateInfoResult;
  store::AppUpdateOptions appUpdateOptions;
  bool m_HandlerAdded = false;
};

}  // namespace hummbox::shell
