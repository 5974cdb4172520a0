/*
 * Shows and hides the menu's panels by switching their objects active, with the skin browser
 * opened and closed alongside its panel. Awake settles which copy is registered, and Start wires
 * the buttons. The paths back to the main panel meet in ShowMainMenu, which clears everything
 * through HideAllPanels before showing the main panel.
 */
#include "shell/MainMenuManager.h"

#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/Singleton.h"
#include "shell/SkinSelectionUI.h"

namespace hummbox::shell {

namespace {

// An unset or destroyed panel counts as not shown. Only the panel's own active flag is read, not
// its parents'.
bool IsShown(const engine::Handle<engine::GameObject>& panel) {
  engine::GameObject* g = panel.Get();
  return g && g->activeSelf();
}

}  // namespace

MainMenuManager* MainMenuManager::Instance() {
  return engine::CurrentInstance<MainMenuManager>();
}

void MainMenuManager::Awake() {
  engine::Application& app = device().app();
  app.SetTargetFrameRate(kTargetFrameRate);
  app.SetSleepTimeout(engine::Application::kNeverSleep);
  // The check comes after the frame rate and sleep settings, so a copy that removes itself has
  // still applied them.
  if (MainMenuManager* other = Instance(); other && other != this) {
    device().Destroy(&gameObject());
    return;
  }
  device().SetInstance(this);
}

void MainMenuManager::Start() {
  Bind(m_BuyTicketsButton, [this] { ShowPanel(m_BuyTicketsPanel.Get()); });
  Bind(m_BuyTicketsCloseButton, [this] { CloseToMainMenu(m_BuyTicketsPanel); });
  Bind(m_StoreButton, [this] { ShowPanel(m_StorePanel.Get()); });
  Bind(m_StoreCloseButton, [this] { CloseToMainMenu(m_StorePanel); });
  Bind(m_DailyRewardsButton, [this] { ShowPanel(m_DailyRewardsPanel.Get()); });
  Bind(m_DailyRewardsCloseButton, [this] { CloseToMainMenu(m_DailyRewardsPanel); });
  // Unlike the other opening buttons, this one hides the remaining panels first, because it goes
  // through ShowSkinsPanel.
  Bind(m_SkinsButton, [this] { ShowSkinsPanel(); });
  Bind(m_SkinsCloseButton, [this] {
    ShowMainMenu();
    if (SkinSelectionUI* skins = SkinSelectionUI::Instance()) skins->Close();
  });
  Bind(m_SettingsButton, [this] { ShowPanel(m_SettingsPanel.Get()); });
  Bind(m_SettingsCloseButton, [this] { CloseToMainMenu(m_SettingsPanel); });
}

void MainMenuManager::Bind(const engine::Handle<ui::Button>& button, std::function<void()> onClick) {
  if (ui::Button* b = button.Get()) b->onClick.AddListener(std::move(onClick));
}

void MainMenuManager::CloseToMainMenu(const engine::Handle<engine::GameObject>& panel) {
  HidePanel(panel.Get());
  ShowMainMenu();
}

void MainMenuManager::ShowStorePanel() {
  // Returning early for a panel already shown keeps a repeated call from switching it off and on
  // again.
  if (!m_StorePanel || IsShown(m_StorePanel)) return;
  HideAllPanels();
  ShowPanel(m_StorePanel.Get());
}

void MainMenuManager::ShowTicketsPanel() {
  HideAllPanels();
  ShowPanel(m_BuyTicketsPanel.Get());
}

void MainMenuManager::ShowSkinsPanel() {
  if (!m_SkinsPanel || IsShown(m_SkinsPanel)) return;
  HideAllPanels();
  ShowPanel(m_SkinsPanel.Get());
  // Opening comes last because HideAllPanels closes an open browser; in the reverse order the
  // browser just opened would be closed again.
  if (SkinSelectionUI* skins = SkinSelectionUI::Instance()) skins->Open();
}

void MainMenuManager::ShowMainMenu() {
  // The main panel is itself in the list being hidden, so it has to be shown after this call.
  HideAllPanels();
  ShowPanel(m_MainMenuPanel.Get());
}

void MainMenuManager::HideAllPanels() {
  for (const auto* panel :
       {&m_BuyTicketsPanel, &m_StorePanel, &m_DailyRewardsPanel, &m_SkinsPanel, &m_MainMenuPanel, &m_SettingsPanel})
    HidePanel(panel->Get());
  if (SkinSelectionUI* skins = SkinSelectionUI::Instance(); skins && skins->IsOpen()) skins->Close();
}

void MainMenuManager::ShowPanel(engine::GameObject* panel) {
  if (panel) panel->SetActive(true);
}

void MainMenuManager::HidePanel(engine::GameObject* panel) {
  if (panel) panel->SetActive(false);
}

}  // namespace hummbox::shell
