#include "apps/hummbox/MenuTour.h"

#include <system_error>

#include "platform/engine/Log.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

namespace hummbox::app {

namespace {

bool Shoot(scenes::LocalParty& party, const std::filesystem::path& folder, const std::string& name) {
  engine::Device& me = party.dev(0);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  engine::DeviceScope scope(me);
  std::filesystem::path file = folder / (name + ".png");
  if (!ui::Screen::Of(me).SaveScreenshot(file)) return false;
  me.log().Info("[Hummbox] Wrote " + file.string());
  return true;
}

// A click, then a few frames for the press animation to settle.
bool Click(scenes::LocalParty& party, const char* button) {
  ui::ClickResult r = party.On(0, [&] { return ui::UiDriver(party.dev(0)).Click(button); });
  for (int i = 0; i < 20; ++i) party.StepFrame();
  if (r == ui::ClickResult::Clicked || r == ui::ClickResult::NotInteractable) return true;
  party.dev(0).log().Error(std::string("[Hummbox] Could not click ") + button + ": " + ui::ToString(r));
  return false;
}

}  // namespace

bool ShootStartScreen(scenes::LocalParty& party, const std::filesystem::path& folder, const char* name) {
  return Shoot(party, folder, name);
}

bool ShootMenu(scenes::LocalParty& party, const std::filesystem::path& folder) {
  struct Panel {
    const char *shot, *open, *close;
  };
  static const Panel kPanels[] = {
      {"menu_tickets", "BuyTicketsButton", "BuyTicketsPanelCloseButton"},
      {"menu_store", "StoreButton", "StorePanelCloseButton"},
      {"menu_daily_rewards", "DailyRewardsButton", "DailyRewardsPanelCloseButton"},
      {"menu_skins", "SkinsButton", "SkinsPanelCloseButton"},
      {"menu_settings", "SettingsButton", "SettingsPanelCloseButton"},
      {"menu_review", "RateUsButton", "LaterButton"},
  };
  for (int i = 0; i < 20; ++i) party.StepFrame();
  bool ok = Shoot(party, folder, "menu");
  for (const Panel& p : kPanels)
    ok = Click(party, p.open) && Shoot(party, folder, p.shot) && Click(party, p.close) && ok;
  return ok;
}

}  // namespace hummbox::app
