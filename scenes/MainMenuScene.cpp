/*
 * Builds the menu as one tree of objects under a single canvas and stores the buttons and panels
 * it makes in the MainMenuManager on that canvas. The main panel hangs under the safe area, while
 * the secondary panels hang on the canvas itself. The manager is added before any panel because
 * each build step writes its handles into it, and the last steps read some of them back.
 * Registering only passes the builder on under the scene's name.
 */
#include "scenes/MainMenuScene.h"

#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "scenes/CanvasFit.h"
#include "scenes/DailyRewardsPanel.h"
#include "scenes/RewardedItemsSection.h"
#include "scenes/RoomPanel.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"
#include "scenes/SkinsPanel.h"
#include "scenes/StorePanels.h"
#include "scenes/StorePrompts.h"
#include "shell/SafeArea.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;
using ui::Vec2;

constexpr ui::Color kPurple{0.50f, 0.34f, 0.78f, 1};

// A secondary panel: a dimmed layer over the menu with its box, title and close button.
GameObject* Panel(GameObject* canvas, const std::string& name, const std::string& title,
                  engine::Handle<ui::Button>& close, GameObject*& box, Vec2 size = {920, 1000}) {
  // Dialog sets `box` through the reference, so it has to run before the close button can be
  // placed inside that box.
  GameObject* layer = Dialog(canvas, name, title, box, size);
  close = FeltButton(box, name + "CloseButton", "Close", kBlue, kBottom, {0, 60}, {440, 140});
  return layer;
}

void BuildMainPanel(shell::MainMenuManager& menu, GameObject* safe) {
  GameObject* panel = Stretched(safe, "MainMenuPanel");
  menu.m_MainMenuPanel = panel;
  Text(panel, "Title", "Hummbox", 150, kGold, kTop, {0, -220}, {1000, 190}, true);
  Text(panel, "Tagline", "Hear it. Hum it. Vote.", 48, kMuted, kTop, {0, -420}, {1000, 70});
  menu.m_SettingsButton = FeltButton(panel, "SettingsButton", "Settings", kGrey, kTopRight, {-30, -30}, {250, 96}, 40);

  BuildRoomPanel(panel, panel->Root());

  // Each row points at the manager's own handle, so the loop both creates the button and stores it
  // where the manager looks.
  struct Entry {
    const char* name;
    const char* caption;
    ui::Color color;
    Vec2 position;
    engine::Handle<ui::Button>* field;
  };
  // Centres 490 apart with buttons 470 wide leave a gap of 20 between the columns; rows 190 apart
  // with a height of 160 leave 30.
  const Entry entries[] = {
      {"BuyTicketsButton", "Tickets", kGreen, {-245, -250}, &menu.m_BuyTicketsButton},
      {"StoreButton", "Store", kBlue, {245, -250}, &menu.m_StoreButton},
      {"DailyRewardsButton", "Daily Rewards", kPurple, {-245, -440}, &menu.m_DailyRewardsButton},
      {"SkinsButton", "Skins", kRed, {245, -440}, &menu.m_SkinsButton},
  };
  for (const Entry& e : entries)
    *e.field = FeltButton(panel, e.name, e.caption, e.color, kCenter, e.position, {470, 160});
  BuildProfileLabels(panel);
}

void BuildSettingsPanel(shell::MainMenuManager& menu, GameObject* canvas) {
  GameObject* box = nullptr;
  menu.m_SettingsPanel = Panel(canvas, "SettingsPanel", "Settings", menu.m_SettingsCloseButton, box);
  // On the canvas, which is always active: the stored levels reach the mixer as the menu opens.
  BuildSettingsControls(canvas, box, -190);
}

}  // namespace

void BuildMainMenuScene(engine::Device& device) {
  GameObject* canvas = device.CreateObject("MainMenu");
  canvas->AddComponent<ui::Canvas>();
  // The positions and sizes in this file are in units of this 1080 by 1920 layout: the two button
  // columns take 960 of its width.
  canvas->AddComponent<ui::CanvasScaler>()->referenceResolution = {1080, 1920};
  canvas->AddComponent<CanvasFit>();
  canvas->AddComponent<ui::Image>()->SetColor({0.05f, 0.06f, 0.10f, 1});
  auto* menu = canvas->AddComponent<shell::MainMenuManager>();
  GameObject* safe = Stretched(canvas, "SafeArea");
  safe->AddComponent<shell::SafeArea>();
  BuildMainPanel(*menu, safe);
  GameObject* ticketsBox = nullptr;
  // Taller than the others: the free tickets sit between the exchange and the close button.
  menu->m_BuyTicketsPanel =
      Panel(canvas, "BuyTicketsPanel", "Buy Tickets", menu->m_BuyTicketsCloseButton, ticketsBox, {920, 1300});
  BuildBuyTicketsPanel(ticketsBox);
  BuildRewardedItemsSection(ticketsBox);
  GameObject* storeBox = nullptr;
  menu->m_StorePanel = Panel(canvas, "StorePanel", "Store", menu->m_StoreCloseButton, storeBox);
  BuildStorePanel(storeBox);
  menu->m_DailyRewardsPanel = BuildDailyRewardsPanel(canvas, menu->m_DailyRewardsCloseButton);
  GameObject* skinsBox = nullptr;
  menu->m_SkinsPanel = Panel(canvas, "SkinsPanel", "Skins", menu->m_SkinsCloseButton, skinsBox);
  BuildSkinsPanel(canvas, skinsBox);
  BuildSettingsPanel(*menu, canvas);
  // Reads back the button stored by BuildMainPanel and the panel stored above, so it must stay
  // after both; earlier, the handles would still be empty.
  BuildDailyRewardReminder(canvas, menu->m_DailyRewardsButton.Get(), menu->m_DailyRewardsPanel.Get());
  BuildStorePrompts(canvas, menu->m_MainMenuPanel.Get());
}

void RegisterMainMenuScene(engine::Device& device) {
  device.scenes().Register(std::string(kMainMenuSceneName), BuildMainMenuScene);
}

}  // namespace hummbox::scenes
