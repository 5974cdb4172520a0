#include "apps/hummbox/MenuTour.h"

#include <system_error>

#include "platform/ads/AdsSdk.h"
#include "platform/engine/Log.h"
#include "platform/permission/Permissions.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"
#include "services/AdsManager.h"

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
  if (r == ui::ClickResult::Clicked) return true;
  party.dev(0).log().Error(std::string("[Hummbox] Could not click ") + button + ": " + ui::ToString(r));
  return false;
}

// The daily rewards as a player first meets them: the pop-up of a claimable day (put away after
// its shot, as it lies over the menu's buttons), the screen with that day, then the same screen
// waiting for the next day once the reward is claimed.
bool ShootDailyRewards(scenes::LocalParty& party, const std::filesystem::path& folder) {
  bool ok = true;
  if (party.On(0, [&] { return ui::UiDriver(party.dev(0)).IsVisible("DailyRewardPopup"); }))
    ok = Shoot(party, folder, "daily-popup") && Click(party, "DailyRewardPopupCloseButton");
  ok = Click(party, "DailyRewardsButton") && Shoot(party, folder, "daily-claimable") && ok;
  ok = Click(party, "DailyRewardsClaimButton") && ok;
  for (int i = 0; i < 60; ++i) party.StepFrame();  // the save's answer and the next refresh
  return Shoot(party, folder, "daily-waiting") && Click(party, "DailyRewardsPanelCloseButton") && ok;
}

// The front's interstitial over the menu, shot and then closed once it may close. Skipped (not a
// failure) when no front or no interstitial is there.
bool ShootInterstitial(scenes::LocalParty& party, const std::filesystem::path& folder) {
  engine::Device& me = party.dev(0);
  ads::AdsSdk& sdk = ads::AdsSdk::Of(me);
  const std::string unit = sdk.settings().interstitialUnitId;
  auto ready = [&] {
    return party.On(0, [&] { return services::AdsManager::Instance() && sdk.interstitial().IsReady(unit); });
  };
  for (int i = 0; i < 600 && !ready(); ++i) party.StepFrame();
  bool shown = ready() && party.On(0, [&] {
    services::AdsManager::Instance()->ShowInterstitialAds([&me] { me.time().SetTimeScale(1); });
    return true;
  });
  if (!shown) {
    me.log().Info("[Hummbox] No interstitial to shoot.");
    return true;
  }
  for (int i = 0; i < 20; ++i) party.StepFrame();
  bool ok = Shoot(party, folder, "ad_interstitial");
  for (int i = 0; i < 1200 && !party.On(0, [&] { return sdk.CloseAd(); }); ++i) party.StepFrame();
  for (int i = 0; i < 5; ++i) party.StepFrame();
  return ok;
}

// On a touch screen: the room panel lifted above the on-screen keyboard while a code is typed
// into its code field; the edit is given up again after the shot.
bool ShootRoomPanelKeyboard(scenes::LocalParty& party, const std::filesystem::path& folder) {
  engine::Device& me = party.dev(0);
  if (party.On(0, [&] { return ui::Screen::Of(me).config().touchKeyboardHeight; }) <= 0) return true;
  if (!party.On(0, [&] { return ui::UiDriver(me).Type("SessionCodeInput", "K3X9QA", false); })) {
    me.log().Error("[Hummbox] Could not type into SessionCodeInput");
    return false;
  }
  for (int i = 0; i < 60; ++i) party.StepFrame();  // the keyboard rises, the panel glides up
  bool ok = Shoot(party, folder, "room-panel-keyboard");
  party.On(0, [&] {
    ui::Screen::Of(me).KeyDown(ui::Key::Return);
    if (auto* field = ui::UiDriver(me).Find("SessionCodeInput")->GetComponent<ui::InputField>()) field->SetText("");
  });
  for (int i = 0; i < 60; ++i) party.StepFrame();
  return ok;
}

// The room panel idle, with the microphone pop-up and the system dialog a first press brings
// (allowed here), with a press's error text, and with a room status in progress.
bool ShootRoomPanel(scenes::LocalParty& party, const std::filesystem::path& folder) {
  // As on a first run, whatever an earlier run answered (the answer is asked for again below).
  permission::Permissions::Of(party.dev(0)).SetStatus(permission::kRecordAudio, permission::Status::NotAsked);
  bool ok = Shoot(party, folder, "room-panel-idle");
  ok = Click(party, "JoinSessionButton") && Shoot(party, folder, "microphone-popup") && ok;
  ok = Click(party, "EnableMicrophoneButton") && Shoot(party, folder, "microphone-dialog") && ok;
  // The grant lets the press go on, and the empty code field stops it with its text.
  ok = Click(party, "AllowButton") && Shoot(party, folder, "room-panel-error") && ok;
  multiplayer::SessionManager& session = party.session(0);
  party.On(0, [&] { session.ReportSessionStatus("Joining room by code...", true); });
  for (int i = 0; i < 5; ++i) party.StepFrame();
  ok = Shoot(party, folder, "room-panel-status") && ok;
  party.On(0, [&] { session.ReportSessionStatus("", false); });
  return ShootRoomPanelKeyboard(party, folder) && ok;
}

// Frames enough for a glide to end.
bool Settle(scenes::LocalParty& party) {
  for (int i = 0; i < 40; ++i) party.StepFrame();
  return true;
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
  ok = ShootDailyRewards(party, folder) && ok;
  for (const Panel& p : kPanels)
    ok = Click(party, p.open) && Shoot(party, folder, p.shot) && Click(party, p.close) && ok;
  ok = ShootInterstitial(party, folder) && ok;
  ok = ShootRoomPanel(party, folder) && ok;
  // The skin browser on two skins, and the exchange with a card chosen.
  ok = Click(party, "SkinsButton") && Shoot(party, folder, "skins-1") && Click(party, "NextSkinButton") &&
       Shoot(party, folder, "skins-2") && Click(party, "SkinsPanelCloseButton") && ok;
  ok = Click(party, "BuyTicketsButton") && Click(party, "TicketCard1") && Shoot(party, folder, "store") &&
       Click(party, "BuyTicketsPanelCloseButton") && ok;
  ok = Click(party, "TicketsAddButton") && Settle(party) && Shoot(party, folder, "store_tickets") &&
       Click(party, "StorePanelCloseButton") && ok;
  return ok;
}

}  // namespace hummbox::app
