#include "scenes/MainMenuScene.h"

#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "scenes/CanvasFit.h"
#include "scenes/ScreenKit.h"
#include "scenes/UiSounds.h"
#include "shell/SafeArea.h"
#include "shell/SettingsManager.h"
#include "shell/UI_Button.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;
using ui::Vec2;

constexpr ui::Color kPurple{0.50f, 0.34f, 0.78f, 1};

// The common press, sound and pulse of every menu button.
ui::Button* Feel(ui::Button* button) {
  GameObject& g = button->gameObject();
  g.AddComponent<ui::CanvasGroup>();
  auto* feel = g.AddComponent<shell::UI_Button>();
  UiSounds& sounds = UiSounds::Of(g.device());
  feel->m_EnabledClickClip = sounds.click();
  feel->m_DisabledClickClip = sounds.disabledClick();
  return button;
}

ui::Button* MenuButton(GameObject* parent, const std::string& name, const std::string& caption, ui::Color color,
                       Vec2 anchor, Vec2 position, Vec2 size, float captionSize = 52) {
  return Feel(Button(parent, name, caption, color, anchor, position, size, captionSize));
}

// A secondary panel: a dimmed layer over the menu with its box, title and close button.
GameObject* Panel(GameObject* canvas, const std::string& name, const std::string& title,
                  engine::Handle<ui::Button>& close, GameObject*& box) {
  GameObject* layer = Dialog(canvas, name, title, box, {920, 1000});
  close = MenuButton(box, name + "CloseButton", "Close", kBlue, kBottom, {0, 60}, {440, 140});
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
  menu.m_SettingsButton = MenuButton(panel, "SettingsButton", "Settings", kGrey, kTopRight, {-30, -30}, {250, 96}, 40);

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
    *e.field = MenuButton(panel, e.name, e.caption, e.color, kCenter, e.position, {470, 160});
}

// One setting's row: its name and a toggle that shows ON or OFF.
shell::SettingToggle ToggleRow(GameObject* box, const std::string& name, const std::string& caption, float y) {
  Text(box, name + "Label", caption, 52, kInk, {0, 1}, {70, y}, {420, 110})->alignment = ui::TextAnchor::MiddleLeft;
  ui::Button* button = MenuButton(box, name + "Toggle", "", kBox, {1, 1}, {-70, y}, {240, 110});
  auto state = [&](const char* label, const char* text, ui::Color color) {
    GameObject* g = Box(&button->gameObject(), label, color, kCenter, {0, 0}, {240, 110});
    Line(g, "Caption", text, 48, kInk);
    return g;
  };
  shell::SettingToggle toggle;
  toggle.Button = button;
  toggle.ToggleOn = state("On", "ON", kGreen);
  toggle.ToggleOff = state("Off", "OFF", kGrey);
  return toggle;
}

void BuildSettingsPanel(shell::MainMenuManager& menu, GameObject* canvas) {
  GameObject* box = nullptr;
  menu.m_SettingsPanel = Panel(canvas, "SettingsPanel", "Settings", menu.m_SettingsCloseButton, box);
  engine::Device& device = canvas->device();
  // On the canvas, which is always active: the stored levels reach the mixer as the menu opens.
  auto* settings = canvas->AddComponent<shell::SettingsManager>();
  settings->m_MusicButton = ToggleRow(box, "Music", "Music", -190);
  settings->m_UIButton = ToggleRow(box, "UISounds", "Sounds", -330);
  settings->m_HapticsButton = ToggleRow(box, "Haptics", "Haptics", -470);
  settings->m_PrivacyButton =
      MenuButton(box, "PrivacyButton", "Privacy Policy", kGrey, kBottom, {0, 240}, {560, 120}, 44);
  settings->m_PrivacyUrl =
      settings::ReadString(settings::ServiceSettings::Of(device).Section("links"), "privacyPolicy");
  settings->m_MainAudioMixer = &audio::AudioSystem::Of(device).mixer();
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
}

void RegisterMainMenuScene(engine::Device& device) {
  device.scenes().Register(std::string(kMainMenuSceneName), BuildMainMenuScene);
}

}  // namespace hummbox::scenes
