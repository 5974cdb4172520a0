// A device entering its room through its own main menu: what lies over the menu is put away
// first, a press that ends without a room says why (on the device's log too), and an entry
// whose room does not answer in time says what it was waiting for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/ui/UiDriver.h"
#include "scenes/LocalParty.h"

namespace hummbox::scenes {
namespace {

class MenuEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(party.WaitInitialized());
    for (int i = 0; i < 3; ++i) party.StepFrame();
  }
  bool Did(std::size_t i, const std::string& step) {
    const auto& steps = party.entryReport(i).steps;
    return std::find(steps.begin(), steps.end(), step) != steps.end();
  }
  ui::ClickResult Click(std::size_t i, const char* name) {
    ui::ClickResult r = party.On(i, [&] { return ui::UiDriver(party.dev(i)).Click(name); });
    for (int f = 0; f < 20; ++f) party.StepFrame();
    return r;
  }
  bool Visible(std::size_t i, const char* name) {
    return party.On(i, [&] { return ui::UiDriver(party.dev(i)).IsVisible(name); });
  }

  LocalParty party{{.players = 2}};
};

TEST_F(MenuEntry, WhatLiesOverTheMenuIsPutAwayBeforeThePress) {
  // Device 0: the review prompt opened over the menu; device 1: a new day's reward reminder.
  ASSERT_TRUE(Visible(0, "DailyRewardPopup"));
  Click(0, "DailyRewardPopupCloseButton");
  ASSERT_EQ(Click(0, "RateUsButton"), ui::ClickResult::Clicked);
  ASSERT_TRUE(Visible(0, "ReviewPanel"));
  ASSERT_TRUE(Visible(1, "DailyRewardPopup"));

  ASSERT_TRUE(party.EnterRoom(0, {.kind = RoomPlan::Kind::CreatePrivate, .capacity = 2}))
      << party.entryReport(0).problem;
  EXPECT_TRUE(Did(0, "answered the review prompt with Later"));
  ASSERT_TRUE(party.EnterRoom(1, {.kind = RoomPlan::Kind::JoinByCode, .code = party.session(0).SessionCode()}))
      << party.entryReport(1).problem;
  EXPECT_TRUE(Did(1, "closed the daily reward reminder"));
  // Each put its cover away before anything else.
  EXPECT_EQ(party.entryReport(0).steps.front(), "answered the review prompt with Later");
  EXPECT_EQ(party.entryReport(1).steps.front(), "closed the daily reward reminder");
  EXPECT_TRUE(party.entryReport(1).problem.empty());
  EXPECT_TRUE(party.WaitPlayersReady());
}

TEST_F(MenuEntry, APressWithoutATicketEndsAtOnceAndSaysWhy) {
  party.On(0, [&] { party.profile(0).SetPlayerTickets(0); });
  EXPECT_FALSE(party.EnterRoom(0, {.kind = RoomPlan::Kind::QuickPlay}, 10));
  EXPECT_EQ(party.entryReport(0).problem, "no ticket left");
  EXPECT_TRUE(party.dev(0).log().Contains("[PartyBot] QuickPlayButton did not get into a room: no ticket left"));
  EXPECT_FALSE(party.session(0).IsInSession());
  EXPECT_EQ(party.dev(0).scenes().ActiveSceneName(), "MainMenu");
}

TEST_F(MenuEntry, ARoomThatDoesNotAnswerInTimeIsGivenUpWithWhatItWaitedFor) {
  ASSERT_TRUE(party.EnterRoom(0, {.kind = RoomPlan::Kind::CreatePrivate, .capacity = 2}));
  party.online(1)->rooms.Hooks().HoldNext("JoinRoomByCode");
  EXPECT_FALSE(party.EnterRoom(1, {.kind = RoomPlan::Kind::JoinByCode, .code = party.session(0).SessionCode()}, 1));
  EXPECT_EQ(party.entryReport(1).problem, "no room in time (the room did not answer)");
  EXPECT_TRUE(
      party.dev(1).log().ContainsPrefix("[PartyBot] JoinSessionButton did not get into a room: no room in time"));
  // Once the service answers, the press it made still brings the device in.
  party.online(1)->rooms.Hooks().ReleaseHeld();
  EXPECT_TRUE(party.WaitReal([&] { return party.session(1).IsInSession() && !party.session(1).IsSessionBusy(); }, 10));
}

}  // namespace
}  // namespace hummbox::scenes
