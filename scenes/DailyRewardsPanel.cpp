/*
 * Lays out the daily reward panel and its reminder and hands the created objects to the components
 * that drive them. BuildDailyRewardsPanel makes a dialog, fills it with one DayRow per day and
 * places the countdown, status and claim button below the rows. BuildDailyRewardReminder takes
 * that panel as its target, so the panel is built first.
 */
#include "scenes/DailyRewardsPanel.h"

#include <string>

#include "platform/engine/Device.h"
#include "profile/DailyRewardNotification.h"
#include "profile/DailyRewardsUI.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"
#include "scenes/UiSounds.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;
using ui::Vec2;

constexpr Vec2 kLeft{0, 0.5f}, kRight{1, 0.5f};
constexpr ui::Color kHighlight{1, 0.84f, 0.3f, 0.28f};
constexpr ui::Color kBadge{0.92f, 0.22f, 0.26f, 1};
constexpr float kRowTop = -160, kRowStep = 112, kRowHeight = 100, kRowWidth = 880;

// One day's row: the highlight under it, the day and its reward, and the claimed mark.
profile::DayCard DayRow(GameObject* box, int day) {
  // Days count from 1: day 1 sits at -160 and day 7 at -160 - 6 * 112 = -832. A step of 112 with a
  // height of 100 leaves 12 between rows.
  GameObject* row = Box(box, "Day" + std::to_string(day) + "Card", kBox, kTop, {0, kRowTop - (day - 1) * kRowStep},
                        {kRowWidth, kRowHeight});
  profile::DayCard card;
  // Created before the texts so that it lies under them; it starts switched off, like the claimed
  // mark.
  GameObject* highlight = Box(row, "CurrentDayHighlight", kHighlight, kCenter, {0, 0}, {kRowWidth, kRowHeight});
  highlight->SetActive(false);
  card.CurrentDayHighlight = highlight;
  card.DayText = Text(row, "DayText", "", 44, kGold, kLeft, {30, 0}, {180, 80}, true);
  card.RewardText = Text(row, "RewardText", "", 42, kInk, kCenter, {-10, 0}, {440, 80});
  GameObject* mark = Node(row, "ClaimedMark", kRight, {-20, 0}, {210, 80});
  Line(mark, "Caption", "\u2713 Claimed", 36, kGreen);
  mark->SetActive(false);
  card.ClaimedMark = mark;
  return card;
}

}  // namespace

GameObject* BuildDailyRewardsPanel(GameObject* canvas, engine::Handle<ui::Button>& close) {
  GameObject* box = nullptr;
  GameObject* layer = Dialog(canvas, "DailyRewardsPanel", "Daily Rewards", box, {960, 1560});
  close = FeltButton(box, "DailyRewardsPanelCloseButton", "Close", kBlue, kBottom, {0, 50}, {440, 140});

  auto* screen = layer->AddComponent<profile::DailyRewardsUI>();
  for (int day = 1; day <= profile::DailyRewardsManager::kDays; ++day)
    screen->m_Days[static_cast<std::size_t>(day - 1)] = DayRow(box, day);
  // The y where one more row would start: with seven days -160 - 7 * 112 = -944. What lies below
  // is placed from it and so moves along when the row constants change.
  const float below = kRowTop - profile::DailyRewardsManager::kDays * kRowStep;
  screen->m_CountdownText = Text(box, "CountdownText", "", 50, kInk, kTop, {0, below - 30}, {880, 80}, true);
  screen->m_StatusText = Wrapped(box, "StatusText", "", 38, kMuted, kTop, {0, below - 120}, {880, 110});
  ui::Button* claim = Button(box, "DailyRewardsClaimButton", "Claim", kGreen, kTop, {0, below - 250}, {560, 150}, 56);
  screen->m_ClaimButton = claim;
  // Button returns the button alone, so its caption label is looked up among the children.
  screen->m_ClaimButtonText = claim->gameObject().GetComponentInChildren<ui::Label>(true);
  screen->m_ClaimSound = UiSounds::Of(canvas->device()).click();
  return layer;
}

void BuildDailyRewardReminder(GameObject* canvas, ui::Button* button, GameObject* panel) {
  auto* reminder = canvas->AddComponent<profile::DailyRewardNotification>();
  reminder->m_DailyRewardsScreen = panel;
  // Without a button there is no badge to attach, but the pop-up is still built.
  if (button) {
    GameObject* badge = Box(&button->gameObject(), "ReadyBadge", kBadge, kTopRight, {16, 16}, {64, 64});
    Line(badge, "Caption", "!", 46, kInk);
    badge->SetActive(false);
    reminder->m_ReadyBadge = badge;
  }

  GameObject* box = nullptr;
  GameObject* popup = Dialog(canvas, "DailyRewardPopup", "Daily Reward", box, {860, 600});
  reminder->m_Popup = popup;
  reminder->m_MessageText = Wrapped(box, "MessageText", "", 48, kInk, kCenter, {0, 40}, {760, 200});
  // Offsets of 190 to each side with a width of 340 leave 40 between the two buttons.
  reminder->m_OpenRewardsButton =
      FeltButton(box, "DailyRewardPopupOpenButton", "Open", kGreen, kBottom, {-190, 50}, {340, 130});
  reminder->m_CloseButton =
      FeltButton(box, "DailyRewardPopupCloseButton", "Later", kGrey, kBottom, {190, 50}, {340, 130});
}

}  // namespace hummbox::scenes
