// MainMenuManager: the main menu's panels — the main panel and the buy-tickets, store, daily
// rewards, skins and settings panels, each opened by its button over what is shown and closed
// back to the main panel by its close button. Other screens open the tickets and store panels
// through Instance. Showing the skins panel opens the skin browser; hiding the panels closes it. Every copy sets the frame rate and keeps the screen awake; the first live
// copy stays registered and a later one in the same scene removes itself.
//
// Needs: platform/engine (Component, Instance slot, Application), platform/ui (Button),
// shell/SkinSelectionUI.
#pragma once

#include <functional>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"

namespace hummbox::shell {

class MainMenuManager : public engine::Component {
 public:
  static constexpr int kTargetFrameRate = 120;

  engine::Handle<engine::GameObject> m_MainMenuPanel;
  engine::Handle<engine::GameObject> m_BuyTicketsPanel;
  engine::Handle<ui::Button> m_BuyTicketsButton, m_BuyTicketsCloseButton;
  engine::Handle<engine::GameObject> m_StorePanel;
  engine::Handle<ui::Button> m_StoreButton, m_StoreCloseButton;
  engine::Handle<engine::GameObject> m_DailyRewardsPanel;
  engine::Handle<ui::Button> m_DailyRewardsButton, m_DailyRewardsCloseButton;
  engine::Handle<engine::GameObject> m_SkinsPanel;
  engine::Handle<ui::Button> m_SkinsButton, m_SkinsCloseButton;
  engine::Handle<engine::GameObject> m_SettingsPanel;
  engine::Handle<ui::Button> m_SettingsButton, m_SettingsCloseButton;

  // The registered controller; a destroyed one counts as none.
  static MainMenuManager* Instance();

  void ShowStorePanel();
  void ShowTicketsPanel();
  void ShowSkinsPanel();
  void ShowMainMenu();
  void HideAllPanels();
  static void ShowPanel(engine::GameObject* panel);
  static void HidePanel(engine::GameObject* panel);

 protected:
  void Awake() override;
  void Start() override;

 private:
  // Hides `panel`, then every panel, and shows the main panel: what each close button does.
  void CloseToMainMenu(const engine::Handle<engine::GameObject>& panel);
  void Bind(const engine::Handle<ui::Button>& button, std::function<void()> onClick);
};

}  // namespace hummbox::shell
