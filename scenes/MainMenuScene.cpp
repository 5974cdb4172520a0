#include "scenes/MainMenuScene.h"

#include <string>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "scenes/CanvasFit.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"
#include "scenes/StorePrompts.h"
#include "shell/SafeArea.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;
using ui::Vec2;

constexpr ui::Color kPurple{0.50f, 0.34f, 0.78f, 1};

// A secondary panel: a dimmed layer over the menu with its box, title and close button.
GameObject* Panel(GameObject* canvas, const std::string& name, const std::string& title,
                  engine::Handle<ui::Button>& close, GameObject*& box) {
  GameObject* layer = Dialog(canvas, name, title, box, {920, 1000});
  close = FeltButton(box, name + "CloseButton", "Close", kBlue, kBottom, {0, 60}, {440, 140});
  return layer;
}

// A panel whose screen comes later: a line saying what it will hold.
GameObject* PlaceholderPanel(GameObject* canvas, const std::string& name, const std::string& title,
                             const std::string& body, engine::Handle<ui::Button>& close) {
  GameObject* box = nullptr;
  GameObject* layer = Panel(canvas, name, title, close, box);
  Wrapped(box, "Body", body, 44, kMuted, kCenter, {0, 40}, {780, 300});
  return layer;
}

void BuildMainPanel(shell::MainMenuManager& menu, GameObject* safe) {
  GameObject* panel = Stretched(safe, "MainMenuPanel");
  menu.m_MainMenuPanel = panel;
  Text(panel, "Title", "Hummbox", 150, kGold, kTop, {0, -220}, {1000, 190}, true);
  Text(panel, "Tagline", "Hear it. Hum it. Vote.", 48, kMuted, kTop, {0, -420}, {1000, 70});
  menu.m_SettingsButton = FeltButton(panel, "SettingsButton", "Settings", kGrey, kTopRight, {-30, -30}, {250, 96}, 40);

  GameObject* rooms = Box(panel, "Rooms", kBox, kCenter, {0, 170}, {960, 420});
  Text(rooms, "Caption", "PLAY", 34, kMuted, kTop, {0, -24}, {600, 50});
  Wrapped(rooms, "Body", "Quick play and private rooms open here.", 46, kInk, kCenter, {0, -10}, {860, 200});

  struct Entry {
    const char* name;
    const char* caption;
    ui::Color color;
    Vec2 position;
    engine::Handle<ui::Button>* field;
  };
  const Entry entries[] = {
      {"BuyTicketsButton", "Tickets", kGreen, {-245, -250}, &menu.m_BuyTicketsButton},
      {"StoreButton", "Store", kBlue, {245, -250}, &menu.m_StoreButton},
      {"DailyRewardsButton", "Daily Rewards", kPurple, {-245, -440}, &menu.m_DailyRewardsButton},
      {"SkinsButton", "Skins", kRed, {245, -440}, &menu.m_SkinsButton},
  };
  for (const Entry& e : entries)
    *e.field = FeltButton(panel, e.name, e.caption, e.color, kCenter, e.position, {470, 160});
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
  canvas->AddComponent<ui::CanvasScaler>()->referenceResolution = {1080, 1920};
  canvas->AddComponent<CanvasFit>();
  canvas->AddComponent<ui::Image>()->SetColor({0.05f, 0.06f, 0.10f, 1});
  auto* menu = canvas->AddComponent<shell::MainMenuManager>();
  GameObject* safe = Stretched(canvas, "SafeArea");
  safe->AddComponent<shell::SafeArea>();
  BuildMainPanel(*menu, safe);
  menu->m_BuyTicketsPanel =
      PlaceholderPanel(canvas, "BuyTicketsPanel", "Buy Tickets", "Ticket packs and the coin exchange open here.",
                       menu->m_BuyTicketsCloseButton);
  menu->m_StorePanel =
      PlaceholderPanel(canvas, "StorePanel", "Store", "Coin packs and offers open here.", menu->m_StoreCloseButton);
  menu->m_DailyRewardsPanel =
      PlaceholderPanel(canvas, "DailyRewardsPanel", "Daily Rewards",
                       "A reward for each of seven days in a row opens here.", menu->m_DailyRewardsCloseButton);
  menu->m_SkinsPanel =
      PlaceholderPanel(canvas, "SkinsPanel", "Skins", "Every character to wear opens here.", menu->m_SkinsCloseButton);
  BuildSettingsPanel(*menu, canvas);
  BuildStorePrompts(canvas, menu->m_MainMenuPanel.Get());
}

void RegisterMainMenuScene(engine::Device& device) {
  device.scenes().Register(std::string(kMainMenuSceneName), BuildMainMenuScene);
}

}  // namespace hummbox::scenes
