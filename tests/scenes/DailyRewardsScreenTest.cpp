// The daily rewards on the main menu of a device that went through the start scene: the reward
// table the scene hands the manager, the reminder's badge and pop-up, and the screen's states —
// a claimable day, a claim saving and its sound, a claimed day waiting with its countdown, a failed
// save and its retry, a load that failed — all pressed through the real pointer path.
#include <gtest/gtest.h>

#include <string>

#include "platform/audio/AudioSource.h"
#include "platform/ui/UiDriver.h"
#include "profile/DailyRewardNotification.h"
#include "profile/DailyRewardsManager.h"
#include "profile/DailyRewardsUI.h"
#include "scenes/DailyRewardTable.h"
#include "scenes/LocalParty.h"
#include "services/AudioManager.h"

namespace hummbox::scenes {
namespace {

constexpr std::int64_t kDay = 86400;

// Drives one device through the main menu. Open comes first in each test: it creates the party,
// waits for the manager to settle and builds the driver that the other helpers use. Click sends a
// press and steps a frame; Visible, Text, Caption and Cards then read what the screen shows.
class DailyRewardsScreenTest : public ::testing::Test {
 protected:
  // A player's device on the main menu, its profile seeded with `stored` (none: a new player).
  void Open(const std::string& stored = "", bool failLoad = false) {
    // A second Open in the same test starts over with a new party, so the manager pointer and the
    // driver are both taken afresh below.
    party = std::make_unique<LocalParty>(LocalPartyConfig{.players = 1});
    if (!stored.empty()) party->online(0)->cloud.Seed("PlayerWalletV1", stored);
    // The stored record and the failure have to be in place before the profile is loaded. Only one
    // load fails, so a retry gets through.
    if (failLoad) party->online(0)->cloud.Hooks().FailNext("Load", 1);
    manager = party->On(0, [] { return profile::DailyRewardsManager::Instance(); });
    ASSERT_NE(manager, nullptr);
    // Either outcome ends the wait. Without the second one, a test that asks for a failed load
    // would run into the time limit here.
    ASSERT_TRUE(Run([&] { return manager->IsReady() || manager->StatusMessage() == kLoadFailed; }));
    driver = std::make_unique<ui::UiDriver>(party->dev(0));
  }
  bool Run(const std::function<bool()>& done, double seconds = 10) { return party->Run(done, seconds); }
  // A press the player makes: the button must take it; each test checks what the click did.
  void Click(const char* name) {
    ui::ClickResult r = party->On(0, [&] { return driver->Click(name); });
    // A fatal assertion needs a void function and leaves only this one; the calling test carries
    // on after it.
    ASSERT_EQ(r, ui::ClickResult::Clicked) << name << ": " << ui::ToString(r);
    // One frame lets the interface show the result of the press before the test reads it.
    party->StepFrame();
  }
  bool Visible(const char* name) {
    return party->On(0, [&] { return driver->IsVisible(name); });
  }
  std::string Text(const char* name) {
    return party->On(0, [&] { return driver->Text(name); });
  }
  profile::DailyRewardsUI& screen() {
    return *party->On(0, [] { return engine::Device::Current().FindObjectOfType<profile::DailyRewardsUI>(true); });
  }
  std::string Caption() { return screen().m_ClaimButtonText->text(); }
  bool ClaimEnabled() { return screen().m_ClaimButton->interactable(); }
  // The cards with their claimed mark, and the highlighted one, as "mmmm h.." (m marked, h highlighted).
  std::string Cards() {
    std::string out;
    // The claimed mark is looked at first, so a card showing both would read as m. Four claims on
    // seven cards give "mmmmh..": four marked, the fifth highlighted, two plain.
    for (const auto& card : screen().m_Days)
      out += card.ClaimedMark->activeSelf() ? 'm' : card.CurrentDayHighlight->activeSelf() ? 'h' : '.';
    return out;
  }
  server::embedded::ServiceHooks& cloud() { return party->online(0)->cloud.Hooks(); }

  static constexpr const char* kLoadFailed = profile::DailyRewardsManager::kLoadFailedStatus;
  // Members are destroyed in reverse order, so the driver goes before the party whose device it
  // was built on. The manager is only borrowed.
  std::unique_ptr<LocalParty> party;
  profile::DailyRewardsManager* manager = nullptr;
  std::unique_ptr<ui::UiDriver> driver;
};

TEST_F(DailyRewardsScreenTest, TheStartSceneHandsTheManagerTheDesignersTable) {
  Open();
  const auto table = DailyRewardTable();
  // Seven rows match the seven cards the other tests read. The count is fatal because an empty
  // table would pass the row checks below without testing anything.
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(manager->m_Rewards, table);
  for (const auto& row : table) EXPECT_TRUE(row && row->IsValid());
  EXPECT_TRUE(manager->IsReady()) << "the manager's own checks accept it";
}

// Follows one reward through its whole life: offered, saving, claimed, waiting, and then the next
// one offered.
TEST_F(DailyRewardsScreenTest, AClaimableDayIsClaimedThroughThePopupAndWaitsForTheNextDay) {
  Open();
  EXPECT_TRUE(Visible("ReadyBadge"));
  ASSERT_TRUE(Visible("DailyRewardPopup"));
  EXPECT_EQ(Text("MessageText"), "Day 1 reward is ready!\nClaim 10 coins.");
  Click("DailyRewardPopupOpenButton");
  EXPECT_FALSE(Visible("DailyRewardPopup"));
  ASSERT_TRUE(Visible("DailyRewardsPanel"));
  EXPECT_EQ(Text("CountdownText"), "Reward available!");
  EXPECT_EQ(Caption(), "Claim");
  EXPECT_TRUE(ClaimEnabled());
  EXPECT_EQ(Cards(), "h......");
  // Cards count from zero, so index 6 is day 7. Its reward also shows how coins and tickets are
  // joined in one text.
  EXPECT_EQ(screen().m_Days[6].DayText->text(), "Day 7");
  EXPECT_EQ(screen().m_Days[6].RewardText->text(), "30 coins + 5 tickets");

  // Keeps the save open so that the "Saving..." state can be checked; otherwise it might be over
  // before the labels are read.
  cloud().HoldNext("Save");
  Click("DailyRewardsClaimButton");
  EXPECT_EQ(Caption(), "Saving...");
  EXPECT_FALSE(ClaimEnabled());
  EXPECT_EQ(Text("StatusText"), "Saving reward...");
  // Exactly one save was waiting, so one claim sent one request.
  EXPECT_EQ(cloud().ReleaseHeld(), 1u);
  ASSERT_TRUE(Run([&] { return !manager->IsBusy(); }));
  // The manager is done, but the labels may still be a frame behind it.
  party->StepFrame();

  EXPECT_EQ(Text("StatusText"), "Day 1 claimed: 10 coins!");
  EXPECT_EQ(Text("CountdownText"), "Next reward: 24:00:00");
  // The highlight moves on to day 2 at once, although that day cannot be claimed yet: it marks the
  // next reward, not a ready one.
  EXPECT_EQ(Cards(), "mh.....");
  EXPECT_EQ(Caption(), "Claim");
  EXPECT_FALSE(ClaimEnabled());
  EXPECT_EQ(party->profile(0).PlayerCoins(), 10);
  EXPECT_FALSE(Visible("ReadyBadge"));
  party->party().StepSeconds(61.5);
  EXPECT_EQ(Text("CountdownText"), "Next reward: 23:59:00") << "counted down once a second";

  // The next day: the screen offers day 2, and the pop-up comes back for the new claim count.
  party->party().wallClock()->SetUnixSeconds(manager->NextAvailableUnixSeconds());
  // The clock stands exactly on the next available second, so this also checks that the boundary
  // itself counts as available.
  ASSERT_TRUE(Run([&] { return Text("CountdownText") == "Reward available!"; }, 2));
  EXPECT_TRUE(ClaimEnabled());
  EXPECT_TRUE(Visible("ReadyBadge"));
  // It was put away while the claim count was 0; the count is now 1, so it may appear again.
  EXPECT_TRUE(Visible("DailyRewardPopup"));
  EXPECT_EQ(Text("MessageText"), "Day 2 reward is ready!\nClaim 2 tickets.");
}

TEST_F(DailyRewardsScreenTest, APopupUpWhenTheDayIsClaimedElsewhereGoesAndAClaimOnTheScreenSounds) {
  Open();
  ASSERT_TRUE(Visible("DailyRewardPopup"));
  // Goes straight to the manager, so the reminder has to notice a claim that no button press told
  // it about.
  party->On(0, [&] { manager->ClaimReward(); });
  ASSERT_TRUE(Run([&] { return !manager->IsBusy(); }));
  party->StepFrame();
  EXPECT_EQ(party->profile(0).PlayerCoins(), 10);
  EXPECT_FALSE(Visible("ReadyBadge"));
  EXPECT_FALSE(Visible("DailyRewardPopup")) << "nothing left to claim";

  // The next day, on the screen: the claim plays its own sound.
  party->party().wallClock()->SetUnixSeconds(manager->NextAvailableUnixSeconds());
  ASSERT_TRUE(Run([&] { return Visible("DailyRewardPopup"); }, 2));
  Click("DailyRewardPopupOpenButton");
  audio::AudioSource* ui = party->On(0, [] { return services::AudioManager::Instance()->m_UISource.Get(); });
  ASSERT_NE(ui, nullptr);
  // Lets sounds left over from the press above run out, so that the count below starts from zero.
  ASSERT_TRUE(Run([&] { return ui->activeOneShotCount() == 0; }));
  // Called directly, with no button press and no frame in between, so the one sound counted next
  // comes from the claim itself.
  party->On(0, [&] { screen().ClaimOrRetry(); });
  EXPECT_EQ(ui->activeOneShotCount(), 1);
  ASSERT_TRUE(Run([&] { return !manager->IsBusy(); }));
  EXPECT_EQ(manager->TotalClaims(), 2);
}

TEST_F(DailyRewardsScreenTest, AFailedSaveOffersRetryWhichClaimsOnce) {
  Open();
  Click("DailyRewardPopupOpenButton");
  // Fails one save only, so the retry further down succeeds.
  cloud().FailNext("Save", 1);
  Click("DailyRewardsClaimButton");
  ASSERT_TRUE(Run([&] { return !manager->IsBusy(); }));
  party->StepFrame();
  EXPECT_EQ(Text("CountdownText"), "Retry saving your reward");
  EXPECT_EQ(Text("StatusText"), profile::DailyRewardsManager::kSaveIncompleteStatus);
  // The same button now serves the retry. The badge and pop-up stay hidden meanwhile, as the
  // reward is already being claimed.
  EXPECT_EQ(Caption(), "Retry");
  EXPECT_TRUE(ClaimEnabled());
  EXPECT_FALSE(Visible("ReadyBadge"));
  EXPECT_FALSE(Visible("DailyRewardPopup"));

  Click("DailyRewardsClaimButton");
  ASSERT_TRUE(Run([&] { return !manager->IsBusy(); }));
  party->StepFrame();
  EXPECT_EQ(Text("StatusText"), "Day 1 claimed: 10 coins!");
  // Ten coins, not twenty: the retry completes the first claim instead of granting a second one.
  EXPECT_EQ(party->profile(0).PlayerCoins(), 10);
  EXPECT_EQ(Cards(), "mh.....");
}

// The claims made so far, modulo seven, give the number of marked cards. 4 leaves four marked; 7
// gives 0, a fresh row with day 1 highlighted; 13 gives 6, so only the last card is open.
TEST_F(DailyRewardsScreenTest, CardsFollowTheCycleOfSeven) {
  const struct {
    int claims;
    const char* cards;
  } cases[] = {{4, "mmmmh.."}, {7, "h......"}, {13, "mmmmmmh"}};
  for (const auto& c : cases) {
    // A next time of 0 lies far in the past, so the reward is claimable and the pop-up that the
    // next line closes does appear.
    Open(R"({"DailyRewards":{"TotalClaims":)" + std::to_string(c.claims) + R"(,"NextAvailableUnixSeconds":0}})");
    Click("DailyRewardPopupCloseButton");
    Click("DailyRewardsButton");
    EXPECT_EQ(Cards(), c.cards) << c.claims;
  }
}

TEST_F(DailyRewardsScreenTest, ADismissedPopupStaysAwayForTheSameClaimCount) {
  Open();
  Click("DailyRewardPopupCloseButton");
  EXPECT_FALSE(Visible("DailyRewardPopup"));
  EXPECT_TRUE(Visible("ReadyBadge"));
  // Time for the reminder to look again; it must not bring the pop-up back by itself.
  party->party().StepSeconds(2);
  auto* reminder =
      party->On(0, [] { return engine::Device::Current().FindObjectOfType<profile::DailyRewardNotification>(); });
  // Switching the reminder off and on must not make it forget which claim count was dismissed.
  party->On(0, [&] {
    reminder->SetEnabled(false);
    reminder->SetEnabled(true);
  });
  party->party().StepSeconds(2);
  EXPECT_FALSE(Visible("DailyRewardPopup"));
  EXPECT_TRUE(Visible("ReadyBadge"));
}

TEST_F(DailyRewardsScreenTest, AFailedLoadShowsLoadingAndRetryLoadsAgain) {
  Open("", true);
  ASSERT_FALSE(manager->IsReady());
  Click("DailyRewardsButton");
  EXPECT_EQ(Text("CountdownText"), "Loading...");
  EXPECT_EQ(Text("StatusText"), kLoadFailed);
  EXPECT_EQ(Caption(), "Retry");
  // Enabled although the manager is not ready, because here the button loads again instead of
  // claiming.
  EXPECT_TRUE(ClaimEnabled());
  // Without a loaded claim count no card is marked or highlighted, not even day 1.
  EXPECT_EQ(Cards(), ".......");
  Click("DailyRewardsClaimButton");
  ASSERT_TRUE(Run([&] { return manager->IsReady(); }));
  party->StepFrame();
  EXPECT_EQ(Text("CountdownText"), "Reward available!");
  EXPECT_EQ(Caption(), "Claim");
}

}  // namespace
}  // namespace hummbox::scenes
