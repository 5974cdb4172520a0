// The daily reward screen and reminder on their own: the countdown line's format, and what both
// show when the device has no reward manager. Their states over a real cycle are in the scenes
// tests, on the main menu.
#include <gtest/gtest.h>

#include "platform/engine/Party.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "profile/DailyRewardNotification.h"
#include "profile/DailyRewardsUI.h"

namespace hummbox::profile {
namespace {

TEST(DailyRewardsUI, CountdownReadsHoursMinutesAndSeconds) {
  const struct {
    double seconds;
    const char* text;
  } cases[] = {
      {86400, "Next reward: 24:00:00"}, {59, "Next reward: 00:00:59"},      {3661.9, "Next reward: 01:01:01"},
      {0, "Next reward: 00:00:00"},     {360000, "Next reward: 100:00:00"}, {8 * 86400, "Next reward: 192:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(DailyRewardsUI::NextRewardText(c.seconds), c.text) << c.seconds;
}

TEST(DailyRewardsUI, WithoutAManagerTheButtonIsDeadAndTheReminderStaysHidden) {
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  engine::DeviceScope scope(device);
  engine::GameObject* root = device.CreateObject("Menu");
  auto* button = device.CreateObject("Claim", root)->AddComponent<ui::Button>();
  auto* status = device.CreateObject("Status", root)->AddComponent<ui::Label>();
  engine::GameObject* badge = device.CreateObject("Badge", root);
  engine::GameObject* popup = device.CreateObject("Popup", root);

  engine::GameObject* screenObject = device.CreateObject("Screen", root);
  screenObject->SetActive(false);
  auto* screen = screenObject->AddComponent<DailyRewardsUI>();
  screen->m_ClaimButton = button;
  screen->m_StatusText = status;
  auto* reminder = device.CreateObject("Reminder", root)->AddComponent<DailyRewardNotification>();
  reminder->m_ReadyBadge = badge;
  reminder->m_Popup = popup;
  reminder->SetEnabled(false);
  reminder->SetEnabled(true);
  screenObject->SetActive(true);

  EXPECT_FALSE(button->interactable());
  EXPECT_EQ(status->text(), "DailyRewardsManager is missing.");
  EXPECT_FALSE(badge->activeSelf());
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_TRUE(device.log().Contains("[DailyRewardNotification] DailyRewardsManager is missing."));
  screen->ClaimOrRetry();  // nothing to call: no failure
}

}  // namespace
}  // namespace hummbox::profile
