/*
 * Puts the update and review dialogs on the menu canvas and the review allowance on the final
 * board. Each dialog is paired with a manager that receives the panel to show and the buttons to
 * listen to. The managers sit beside their panels rather than on them, so hiding a panel does not
 * switch its manager off.
 */
#include "scenes/StorePrompts.h"

#include "platform/engine/Device.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"
#include "shell/AutoRateUs.h"
#include "shell/RateUsManager.h"
#include "shell/UpdateManager.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;

void BuildUpdatePanel(GameObject* canvas) {
  // Dialog returns the whole panel and hands back its inner box through this pointer: the manager
  // takes the panel, the contents go into the box.
  GameObject* box = nullptr;
  // An immediate update: the panel has no way round it but the update itself.
  GameObject* panel = Dialog(canvas, "UpdatePanel", "Update available", box, {900, 620});
  Wrapped(box, "Body", "A new version of Hummbox is ready. Update now to keep playing with your friends.", 44, kInk,
          kCenter, {0, 30}, {780, 240});
  auto* manager = canvas->device().CreateObject("UpdateManager", canvas)->AddComponent<shell::UpdateManager>();
  manager->m_UpdatePanel = panel;
  manager->m_UpdateButton = FeltButton(box, "UpdateButton", "Update", kGreen, kBottom, {0, 60}, {480, 140});
}

void BuildReviewPrompt(GameObject* canvas, GameObject* menuPanel) {
  GameObject* box = nullptr;
  GameObject* panel = Dialog(canvas, "ReviewPanel", "Enjoying Hummbox?", box, {900, 760});
  Wrapped(box, "Body", "If humming with friends made you smile, a rating in the store helps us a lot.", 44, kInk,
          kCenter, {0, 90}, {780, 240});
  auto* manager = canvas->device().CreateObject("RateUsManager", canvas)->AddComponent<shell::RateUsManager>();
  manager->m_ReviewUI = panel;
  manager->m_ReviewUsBtn = FeltButton(box, "ReviewUsButton", "Rate Hummbox", kGreen, kBottom, {0, 210}, {560, 140});
  manager->m_LaterBtn = FeltButton(box, "LaterButton", "Later", kGrey, kBottom, {0, 50}, {560, 120});
  manager->m_CloseBtn = FeltButton(box, "ReviewCloseButton", "X", kGrey, kTopRight, {-24, -24}, {100, 100}, 48);
  // The only control here outside the dialog: it stands on the menu panel, so it can be reached
  // while the dialog is closed.
  manager->m_OpenReviewBtn =
      FeltButton(menuPanel, "RateUsButton", "Rate Us", kGrey, kBottom, {0, 90}, {400, 110}, 44);
}

}  // namespace

void BuildStorePrompts(GameObject* canvas, GameObject* menuPanel) {
  BuildReviewPrompt(canvas, menuPanel);
  BuildUpdatePanel(canvas);  // over the review prompt: nothing else counts until it is done
}

void AllowReviewAfterMatch(GameObject* finalPanel) {
  // Being a child of the final panel ties its waking to that panel being shown; under the canvas
  // it would wake with the scene.
  finalPanel->device().CreateObject("AutoRateUs", finalPanel)->AddComponent<shell::AutoRateUs>();
}

}  // namespace hummbox::scenes
