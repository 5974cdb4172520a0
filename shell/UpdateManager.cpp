/*
 * Links a store query to a panel button by way of two coroutines. CheckForUpdate saves the store's
 * answer and the chosen options in members, because StartUpdate needs both later, when the player
 * presses the button. The click handler is added when the panel is first shown, and m_HandlerAdded
 * records that for OnDestroy.
 */
#include "shell/UpdateManager.h"

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"

namespace hummbox::shell {

void UpdateManager::Start() {
  StartCoroutine(CheckForUpdate());
}

void UpdateManager::OnDestroy() {
  if (ui::Button* b = m_UpdateButton.Get(); b && m_HandlerAdded)
    b->onClick.RemoveListener(this, &UpdateManager::OnUpdateButtonClicked);
}

engine::Routine UpdateManager::CheckForUpdate() {
  appUpdateManager = &store::Store::Of(device());
  auto request = appUpdateManager->RequestUpdateInfo();
  // By reference: GCC 12 can destroy a co_await operand's by-value captures twice.
  co_await engine::WaitUntil([&request] { return request.IsDone(); });
  // A failed query is logged and ends the check; the panel stays as it was.
  if (!request.IsSuccessful()) {
    device().log().Info("[+++IN APP UPDATE+++] " + request.Error());
    co_return;
  }
  appUpdateInfoResult = request.GetResult();
  appUpdateOptions = store::AppUpdateOptions::Immediate(false);
  // Both must hold: an update that exists but can't be installed in the immediate way is logged as
  // none available.
  if (appUpdateInfoResult.availability == store::UpdateAvailability::UpdateAvailable &&
      appUpdateInfoResult.IsUpdateTypeAllowed(appUpdateOptions)) {
    device().log().Info("[+++IN APP UPDATE+++] New update availble");
    ShowUpdatePanel();
  } else {
    device().log().Info("[+++IN APP UPDATE+++] No update available");
  }
}

void UpdateManager::ShowUpdatePanel() {
  if (engine::GameObject* panel = m_UpdatePanel.Get()) panel->SetActive(true);
  // One handler, however often the panel is shown.
  if (ui::Button* b = m_UpdateButton.Get(); b && !m_HandlerAdded) {
    b->onClick.AddListener(this, &UpdateManager::OnUpdateButtonClicked);
    m_HandlerAdded = true;
  }
}

// Leaves the click handler in place, so showing the panel again needs no second one.
void UpdateManager::HideUpdatePanel() {
  if (engine::GameObject* panel = m_UpdatePanel.Get()) panel->SetActive(false);
}

void UpdateManager::OnUpdateButtonClicked() {
  StartCoroutine(StartUpdate());
}

engine::Routine UpdateManager::StartUpdate() {
  // ShowUpdatePanel is public, so the button may be pressed before a check has set the client.
  if (!appUpdateManager) appUpdateManager = &store::Store::Of(device());
  auto start = appUpdateManager->StartUpdate(appUpdateInfoResult, appUpdateOptions);
  // Waiting here keeps `start` alive in the coroutine until the store's request is done.
  co_await engine::WaitUntil([&start] { return start.IsDone(); });
}

}  // namespace hummbox::shell
