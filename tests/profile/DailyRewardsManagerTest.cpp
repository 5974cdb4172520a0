// The daily reward cycle against the in-process backend: the table's checks, the day rule over
// more than a week with missed days, the clock set either way, a claim whose save fails and its
// retry, a claim the backend stored whose answer was lost, failures before any grant, a restart
// between a save and its answer, a second device on the same account, and the isolation of the
// manager's subscribers.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "profile/DailyRewardsManager.h"
#include "profile/PlayerDataManager.h"
#include "server/embedded/InstallEmbedded.h"
#include "tests/support/AppPhone.h"
#include "tests/support/AppPhonesTest.h"

namespace hummbox::profile {
namespace {

constexpr const char* kWallet = "PlayerWalletV1";
constexpr std::int64_t kDay = 86400;
constexpr const char* kSaveIncomplete = "Reward save incomplete. Press Retry; your reward will not be added twice.";
constexpr const char* kLoadFailed = "Daily rewards could not load. Check your connection and press Retry.";

// One run of the app on a phone: its profile owner and reward manager.
struct App : testing::AppPhone {
  App(engine::Party& party, const std::filesystem::path& folder,
      const std::shared_ptr<server::embedded::EmbeddedBackend>& backend, const std::string& name,
      const std::function<void(DailyRewardsManager&)>& setUp = {})
      : AppPhone(party, folder, backend, name) {
    engine::DeviceScope scope(*device);
    device->BeginConstruction();
    profile = device->CreateObject("PlayerDataManager")->AddComponent<PlayerDataManager>();
    rewards = device->CreateObject("DailyRewardsManager")->AddComponent<DailyRewardsManager>();
    if (setUp) setUp(*rewards);
    device->EndConstruction();
    rewards->StateChanged.Subscribe([this] { ++stateChanges; });
    rewards->RewardAvailable.Subscribe([this] { events.push_back("available"); });
    rewards->RewardClaimed.Subscribe([this](std::int32_t day) { events.push_back("claimed " + std::to_string(day)); });
    rewards->OperationFailed.Subscribe([this](const std::string& s) { events.push_back("failed: " + s); });
  }

  PlayerDataManager* profile = nullptr;
  DailyRewardsManager* rewards = nullptr;
  int stateChanges = 0;
  std::vector<std::string> events;
};

class DailyRewardsTest : public testing::AppPhonesTest<App> {
 protected:
  static constexpr std::int64_t kStart = 1'800'000'000;

  DailyRewardsTest() : AppPhonesTest("daily-rewards") { party.wallClock()->SetUnixSeconds(kStart); }

  App& Launch(const std::string& stored = "", const std::function<void(DailyRewardsManager&)>& setUp = {},
              std::filesystem::path folder = {}) {
    if (folder.empty()) folder = home.path();
    App& app = Start(folder, setUp);
    if (!stored.empty()) app.online->cloud.Seed(kWallet, stored);
    return app;
  }
  App& Ready(const std::string& stored = "") {
    App& app = Launch(stored);
    EXPECT_TRUE(Run([&] { return app.rewards->IsReady() && !app.profile->HasUnsavedChanges(); }));
    app.events.clear();
    app.cloud().ClearCalls();
    return app;
  }
  bool Run(const std::function<bool()>& done, double seconds = 5) { return party.RunUntil(done, seconds); }
  // Claims through the manager and waits for the claim to end.
  void Claim(App& app) {
    app.On([&] { app.rewards->ClaimReward(); });
    EXPECT_TRUE(Run([&] { return !app.rewards->IsBusy(); }));
  }
  void Retry(App& app) {
    app.On([&] { app.rewards->Retry(); });
    EXPECT_TRUE(Run([&] { return !app.rewards->IsBusy() && app.cloud().HeldCount() == 0; }));
  }
  void SetClock(std::int64_t unixSeconds) { party.wallClock()->SetUnixSeconds(unixSeconds); }
  std::int64_t Now(App& app) { return app.device->wallClock().UnixSeconds(); }
  nlohmann::json Stored(App& app) {
    return nlohmann::json::parse(app.online->cloud.StoredText(kWallet).value_or("{}"));
  }
};

TEST(DailyReward, DescriptionsAndTheDefaultTable) {
  const struct {
    DailyReward reward;
    const char* text;
  } cases[] = {
      {{10, 0}, "10 coins"},  {{0, 2}, "2 tickets"}, {{30, 5}, "30 coins + 5 tickets"},
      {{-3, 4}, "4 tickets"}, {{7, -1}, "7 coins"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reward.Description(), c.text);

  const char* week[] = {"10 coins",  "2 tickets",           "15 coins", "3 tickets", "20 coins",
                        "4 tickets", "30 coins + 5 tickets"};
  auto table = DailyRewardsManager::DefaultRewards();
  ASSERT_EQ(table.size(), 7u);
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(table[i]->Description(), week[i]);
}

TEST_F(DailyRewardsTest, GetRewardCopiesOneRowOfASevenRowTable) {
  App& app = Ready();
  DailyRewardsManager& m = *app.rewards;
  EXPECT_EQ(m.GetReward(1), DailyReward(10, 0));
  EXPECT_EQ(m.GetReward(7), DailyReward(30, 5));
  EXPECT_FALSE(m.GetReward(0));
  EXPECT_FALSE(m.GetReward(8));
  m.m_Rewards.pop_back();
  EXPECT_FALSE(m.GetReward(1)) << "a table not of seven rows gives nothing";
}

TEST_F(DailyRewardsTest, AnInvalidTableNeverBecomesReadyAndEachRetryFailsTheSameWay) {
  const struct {
    const char* why;
    std::function<void(std::vector<std::optional<DailyReward>>&)> spoil;
    const char* failure;
  } cases[] = {
      {"six rows", [](auto& t) { t.pop_back(); }, "DailyRewardsManager requires exactly seven reward entries."},
      {"eight rows", [](auto& t) { t.emplace_back(DailyReward(1, 0)); },
       "DailyRewardsManager requires exactly seven reward entries."},
      {"a row missing", [](auto& t) { t[3].reset(); }, "Each day must contain a positive reward."},
      {"an empty row", [](auto& t) { t[6] = DailyReward(0, 0); }, "Each day must contain a positive reward."},
      {"negative coins", [](auto& t) { t[0] = DailyReward(-1, 2); }, "Each day must contain a positive reward."},
  };
  for (const auto& c : cases) {
    engine::TempFolder folder("daily-rewards-table");
    App& app = Launch(
        "", [&](DailyRewardsManager& m) { c.spoil(m.m_Rewards); }, folder.path());
    ASSERT_TRUE(Run([&] { return !app.events.empty(); })) << c.why;
    app.On([&] { app.rewards->Retry(); });
    ASSERT_TRUE(Run([&] { return app.events.size() == 2; })) << c.why;
    EXPECT_EQ(app.events, (std::vector<std::string>(2, std::string("failed: ") + kLoadFailed))) << c.why;
    EXPECT_EQ(app.device->log().Count(std::string("[DailyRewardsManager] ") + c.failure), 2u) << c.why;
    EXPECT_FALSE(app.rewards->IsReady()) << c.why;
    EXPECT_FALSE(app.rewards->CanClaim()) << c.why;
    EXPECT_EQ(app.rewards->StatusMessage(), kLoadFailed) << c.why;
    Quit(app);
    apps.pop_back();
  }
}

TEST_F(DailyRewardsTest, AProfileThatFailsToLoadIsLoadedByTheNextRetry) {
  App& app = Launch();
  EXPECT_EQ(app.rewards->StatusMessage(), "Loading daily rewards...");
  app.cloud().FailNext("Load", 1);
  ASSERT_TRUE(Run([&] { return !app.events.empty(); }));
  EXPECT_EQ(app.events, std::vector<std::string>{std::string("failed: ") + kLoadFailed});
  EXPECT_TRUE(app.device->log().Contains("[DailyRewardsManager] Could not reach the cloud save service."));
  EXPECT_FALSE(app.rewards->IsReady());
  Retry(app);
  ASSERT_TRUE(Run([&] { return app.rewards->IsReady(); }));
  EXPECT_EQ(app.rewards->StatusMessage(), "");
  EXPECT_TRUE(app.rewards->CanClaim());
}

TEST_F(DailyRewardsTest, WithoutAProfileOwnerTheLoadFailsWithItsMessage) {
  auto device = &party.AddDevice(party.Config("bare"));
  DailyRewardsManager* m = nullptr;
  {
    engine::DeviceScope scope(*device);
    m = device->CreateObject("DailyRewardsManager")->AddComponent<DailyRewardsManager>();
  }
  ASSERT_TRUE(Run([&] { return device->log().ContainsPrefix("[DailyRewardsManager] "); }));
  EXPECT_TRUE(device->log().Contains("[DailyRewardsManager] Add an active PlayerDataManager to the startup scene."));
  EXPECT_EQ(m->StatusMessage(), kLoadFailed);
}

// Eleven claims over three weeks, some days missed: each claim gives the next day in order and
// one reward only; after day 7 comes day 1 again.
TEST_F(DailyRewardsTest, TheCycleRunsInOrderOverMissedDaysAndStartsAgainAfterDaySeven) {
  App& app = Ready();
  const std::int64_t waits[] = {0, 1, 1, 3, 1, 8, 1, 1, 2, 1, 1};  // days since the previous claim
  const int coins[] = {10, 0, 15, 0, 20, 0, 30, 10, 0, 15, 0};
  const int tickets[] = {0, 2, 0, 3, 0, 4, 5, 0, 2, 0, 3};
  std::int32_t expectCoins = 0, expectTickets = 5;
  for (int i = 0; i < 11; ++i) {
    SetClock(Now(app) + waits[i] * kDay);
    ASSERT_TRUE(Run([&] { return app.rewards->CanClaim(); })) << "claim " << i + 1;
    const int day = i % 7 + 1;
    EXPECT_EQ(app.rewards->CurrentDay(), day);
    Claim(app);
    expectCoins += coins[i];
    expectTickets += tickets[i];
    const std::string description = DailyReward(coins[i], tickets[i]).Description();
    EXPECT_EQ(app.rewards->StatusMessage(), "Day " + std::to_string(day) + " claimed: " + description + "!");
    EXPECT_EQ(app.profile->PlayerCoins(), expectCoins) << "claim " << i + 1;
    EXPECT_EQ(app.profile->PlayerTickets(), expectTickets) << "claim " << i + 1;
    EXPECT_EQ(app.rewards->TotalClaims(), i + 1);
    EXPECT_EQ(app.rewards->NextAvailableUnixSeconds(), Now(app) + kDay);
    nlohmann::json stored = Stored(app);
    EXPECT_EQ(stored["PlayerCoins"], expectCoins);
    EXPECT_EQ(stored["PlayerTickets"], expectTickets);
    EXPECT_EQ(stored["DailyRewards"]["TotalClaims"], i + 1);
    EXPECT_FALSE(app.rewards->CanClaim()) << "one reward per day, however long the player was away";
  }
  EXPECT_EQ(app.events.back(), "claimed 4");
}

TEST_F(DailyRewardsTest, TheDeviceClockIsTrustedEitherWay) {
  App& app = Ready();
  Claim(app);
  const std::int64_t next = app.rewards->NextAvailableUnixSeconds();
  EXPECT_EQ(app.rewards->SecondsUntilReward(), static_cast<double>(kDay));

  // Set back a week: the wait grows by a week and the reward stays away.
  SetClock(Now(app) - 7 * kDay);
  party.StepSeconds(1.5);
  EXPECT_NEAR(app.rewards->SecondsUntilReward(), 8.0 * kDay, 3);
  EXPECT_FALSE(app.rewards->CanClaim());
  app.events.clear();
  Claim(app);
  EXPECT_EQ(app.rewards->StatusMessage(), "Your next reward is not ready yet.");
  EXPECT_EQ(app.events, std::vector<std::string>{"failed: Your next reward is not ready yet."});
  EXPECT_FALSE(app.rewards->HasPendingSave());
  EXPECT_EQ(app.profile->PlayerCoins(), 10);

  // Forward past the stored moment: available at once, announced once.
  SetClock(next);
  ASSERT_TRUE(Run([&] { return app.rewards->CanClaim(); }, 1.5));
  party.StepSeconds(3);
  EXPECT_EQ(std::count(app.events.begin(), app.events.end(), "available"), 1);
}

TEST_F(DailyRewardsTest, AFailedSaveIsRetriedWithoutASecondGrant) {
  App& app = Ready();
  app.cloud().FailNext("Save", 2);
  Claim(app);
  EXPECT_TRUE(app.rewards->HasPendingSave());
  EXPECT_EQ(app.rewards->StatusMessage(), kSaveIncomplete);
  EXPECT_FALSE(app.rewards->CanClaim());
  EXPECT_EQ(app.events, std::vector<std::string>{std::string("failed: ") + kSaveIncomplete});
  EXPECT_EQ(Stored(app)["PlayerCoins"], 0) << "nothing reached the cloud";

  // A retry that fails again keeps the claim; the next one saves it, adding nothing more.
  Retry(app);
  EXPECT_TRUE(app.rewards->HasPendingSave());
  Retry(app);
  EXPECT_FALSE(app.rewards->HasPendingSave());
  EXPECT_EQ(app.rewards->StatusMessage(), "Day 1 claimed: 10 coins!");
  EXPECT_EQ(app.profile->PlayerCoins(), 10);
  EXPECT_EQ(app.events.back(), "claimed 1");
  nlohmann::json stored = Stored(app);
  EXPECT_EQ(stored["PlayerCoins"], 10);
  EXPECT_EQ(stored["DailyRewards"]["TotalClaims"], 1);
  EXPECT_EQ(stored["DailyRewards"]["NextAvailableUnixSeconds"], app.rewards->NextAvailableUnixSeconds());

  // Pressing claim again is refused by the due time, not granted.
  Claim(app);
  EXPECT_EQ(app.profile->PlayerCoins(), 10);
}

TEST_F(DailyRewardsTest, TwoQuickPressesRunOneClaim) {
  App& app = Ready();
  app.cloud().HoldNext("Save");
  app.On([&] {
    app.rewards->ClaimReward();
    app.rewards->ClaimReward();
    app.rewards->Retry();
  });
  party.StepFrames(5);
  EXPECT_TRUE(app.rewards->IsBusy());
  EXPECT_EQ(app.rewards->StatusMessage(), "Saving reward...");
  EXPECT_EQ(app.cloud().ReleaseHeld(), 1u);
  ASSERT_TRUE(Run([&] { return !app.rewards->IsBusy(); }));
  EXPECT_EQ(app.cloud().CountOf("Save"), 1u);
  EXPECT_EQ(app.profile->PlayerCoins(), 10);
}

// A failure the profile raises before granting anything leaves nothing to retry: the claim is not
// kept pending and the failure itself is shown.
TEST_F(DailyRewardsTest, AFailureBeforeAnyGrantIsShownAsItselfAndKeepsNoPendingClaim) {
  App& app = Ready(R"({"PlayerCoins":2147483640,"PlayerTickets":1})");
  Claim(app);
  EXPECT_FALSE(app.rewards->HasPendingSave());
  EXPECT_EQ(app.rewards->StatusMessage(), "Arithmetic operation resulted in an overflow.");
  EXPECT_EQ(app.profile->PlayerCoins(), 2147483640);
  EXPECT_EQ(app.rewards->TotalClaims(), 0);
  EXPECT_EQ(app.cloud().CountOf("Save"), 0u);
  EXPECT_TRUE(app.rewards->CanClaim()) << "the reward is still there once the balance allows it";

  // A clock so late that the next claim time could not be stored: refused before the grant, and
  // the stored record stays one that loads.
  app.On([&] { app.profile->SetPlayerCoins(0); });
  SetClock(DailyRewardProgress::kLastUnixSecond - kDay + 1);
  ASSERT_TRUE(Run([&] { return !app.profile->HasUnsavedChanges(); }));
  Claim(app);
  EXPECT_EQ(app.rewards->StatusMessage(), "Arithmetic operation resulted in an overflow.");
  EXPECT_FALSE(app.rewards->HasPendingSave());
  EXPECT_EQ(Stored(app)["DailyRewards"]["TotalClaims"], 0);
  EXPECT_EQ(Stored(app)["DailyRewards"]["NextAvailableUnixSeconds"], 0);

  // After a sign-out the profile refuses before granting too.
  app.On([&] { app.online->signIn.SignOut(); });
  Claim(app);
  EXPECT_EQ(app.rewards->StatusMessage(), "Sign in to the account whose data was loaded before saving.");
  EXPECT_FALSE(app.rewards->HasPendingSave());
  EXPECT_EQ(app.profile->PlayerCoins(), 0);
}

// The save reached the backend but its answer never came back: the app restarts and finds the
// claim already made, so it grants nothing twice; a save that never arrived is claimed again once.
TEST_F(DailyRewardsTest, ARestartBetweenASaveAndItsAnswerNeitherLosesNorDoublesTheGrant) {
  App& first = Ready();
  first.cloud().FailNext("Save", 1);
  Claim(first);
  ASSERT_TRUE(first.rewards->HasPendingSave());
  const std::string sent = first.cloud().BodiesOf("Save").back();
  // What the backend holds had the save arrived: the record the claim sent.
  first.online->cloud.Seed(kWallet, nlohmann::json::parse(sent)[kWallet].dump());
  Quit(first);

  App& second = Ready();
  EXPECT_EQ(second.profile->PlayerCoins(), 10);
  EXPECT_EQ(second.rewards->TotalClaims(), 1);
  EXPECT_FALSE(second.rewards->CanClaim());
  EXPECT_FALSE(second.rewards->HasPendingSave());

  // This time the save is lost on the way: the restarted app finds the reward still due.
  SetClock(Now(second) + kDay);
  ASSERT_TRUE(Run([&] { return second.rewards->CanClaim(); }));
  second.cloud().FailNext("Save", 1);
  Claim(second);
  Quit(second);
  App& third = Ready();
  EXPECT_EQ(third.rewards->TotalClaims(), 1);
  ASSERT_TRUE(third.rewards->CanClaim());
  Claim(third);
  EXPECT_EQ(third.profile->PlayerTickets(), 7) << "day 2 granted once";
  nlohmann::json stored = Stored(third);
  EXPECT_EQ(stored["PlayerTickets"], 7);
  EXPECT_EQ(stored["PlayerCoins"], 10);
  EXPECT_EQ(stored["DailyRewards"]["TotalClaims"], 2);
}

// The backend stored the claim but the device heard a failure: the retry only saves again, with
// the clock where it was, set back or set forward meanwhile; the next day's claim is its own.
TEST_F(DailyRewardsTest, AClaimWhoseAnswerWasLostIsConfirmedByItsRetryWithoutASecondGrant) {
  struct Case {
    const char* name;
    int lostAnswers;
    std::int64_t clockShift;  // before the retries
  };
  const Case cases[] = {
      {"one answer lost", 1, 0},
      {"two answers lost", 2, 0},
      {"clock set back a week before the retry", 1, -7 * kDay},
      {"clock set forward two days before the retry", 1, 2 * kDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetClock(kStart);
    App& app = Ready(R"({"PlayerCoins":0,"PlayerTickets":1})");
    app.cloud().LoseAnswerNext("Save", c.lostAnswers, server::embedded::ServiceHooks::LostAnswer::Fail);
    Claim(app);
    EXPECT_TRUE(app.rewards->HasPendingSave());
    EXPECT_EQ(app.rewards->StatusMessage(), kSaveIncomplete);
    EXPECT_EQ(Stored(app)["PlayerCoins"], 10) << "the backend has the claim";
    EXPECT_EQ(Stored(app)["DailyRewards"]["TotalClaims"], 1);

    SetClock(kStart + c.clockShift);
    for (int i = 0; i < c.lostAnswers; ++i) Retry(app);
    EXPECT_FALSE(app.rewards->HasPendingSave());
    EXPECT_EQ(app.rewards->StatusMessage(), "Day 1 claimed: 10 coins!");
    EXPECT_EQ(app.cloud().LostCount(), static_cast<std::size_t>(c.lostAnswers));
    EXPECT_EQ(app.profile->PlayerCoins(), 10);
    EXPECT_EQ(app.rewards->TotalClaims(), 1);
    nlohmann::json stored = Stored(app);
    EXPECT_EQ(stored["PlayerCoins"], 10);
    EXPECT_EQ(stored["DailyRewards"]["TotalClaims"], 1);
    EXPECT_EQ(stored["DailyRewards"]["NextAvailableUnixSeconds"], kStart + kDay) << "set at the grant, not the retry";

    // The next claim waits for the stored moment on whatever the clock says now.
    EXPECT_EQ(app.rewards->CanClaim(), c.clockShift >= kDay);
    SetClock(kStart + kDay);
    ASSERT_TRUE(Run([&] { return app.rewards->CanClaim(); }, 2));
    Claim(app);
    EXPECT_EQ(app.profile->PlayerTickets(), 3) << "day 2, once";
    EXPECT_EQ(Stored(app)["DailyRewards"]["TotalClaims"], 2);
    Claim(app);
    EXPECT_EQ(app.rewards->StatusMessage(), "Your next reward is not ready yet.");
    Quit(app);
  }
}

// The app goes away while the claim's save is open, after the backend stored it: the next run
// loads the claim, once, and the clock moved either way does not make it due again early.
TEST_F(DailyRewardsTest, ARestartBeforeTheClaimsAnswerLoadsTheClaimOnce) {
  App& first = Ready();
  first.cloud().LoseAnswerNext("Save", 1, server::embedded::ServiceHooks::LostAnswer::Silence);
  first.On([&] { first.rewards->ClaimReward(); });
  ASSERT_TRUE(Run([&] { return first.cloud().LostCount() == 1; }));
  EXPECT_TRUE(first.rewards->IsBusy()) << "no answer came";
  Quit(first);

  SetClock(kStart - kDay);
  App& second = Ready();
  EXPECT_EQ(second.profile->PlayerCoins(), 10);
  EXPECT_EQ(second.rewards->TotalClaims(), 1);
  EXPECT_FALSE(second.rewards->HasPendingSave());
  EXPECT_FALSE(second.rewards->CanClaim());
  EXPECT_EQ(second.rewards->SecondsUntilReward(), static_cast<double>(2 * kDay));
  Claim(second);
  EXPECT_EQ(second.profile->PlayerCoins(), 10);

  SetClock(kStart + kDay);
  ASSERT_TRUE(Run([&] { return second.rewards->CanClaim(); }, 2));
  Claim(second);
  EXPECT_EQ(second.profile->PlayerTickets(), 7) << "day 2, once";
  EXPECT_EQ(Stored(second)["DailyRewards"]["TotalClaims"], 2);
}

// Two devices on one account each hold the whole record and overwrite it whole: each may claim
// the day's reward once, and the backend always holds one whole, loadable record.
TEST_F(DailyRewardsTest, ASecondDeviceOnTheSameAccountLeavesOneWholeRecord) {
  App& phone = Ready();
  App& tablet = Ready();
  ASSERT_EQ(phone.profile->Data()->PlayerName, tablet.profile->Data()->PlayerName);
  Claim(phone);
  Claim(tablet);
  EXPECT_EQ(tablet.rewards->StatusMessage(), "Day 1 claimed: 10 coins!");
  nlohmann::json stored = Stored(tablet);
  EXPECT_EQ(stored["PlayerCoins"], 10);
  EXPECT_EQ(stored["DailyRewards"]["TotalClaims"], 1);
  EXPECT_EQ(stored["DailyRewards"]["NextAvailableUnixSeconds"], Now(tablet) + kDay);

  // A restart of either loads that record and waits for the next day.
  Quit(phone);
  App& again = Ready();
  EXPECT_EQ(again.rewards->TotalClaims(), 1);
  EXPECT_FALSE(again.rewards->CanClaim());
}

TEST_F(DailyRewardsTest, ASubscriberThatThrowsStopsNeitherTheOthersNorTheClaim) {
  App& app = Ready();
  int after = 0;
  app.rewards->StateChanged.Subscribe([] { throw std::runtime_error("screen broke"); });
  app.rewards->StateChanged.Subscribe([&] { ++after; });
  Claim(app);
  EXPECT_GE(after, 2) << "the claim's start and its closing refresh";
  EXPECT_EQ(app.profile->PlayerCoins(), 10);
  EXPECT_EQ(app.events.back(), "claimed 1");
  const auto errors = app.device->log().Lines(engine::LogLevel::Error);
  EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                          [](const std::string& line) { return line.find("screen broke") != std::string::npos; }));
}

TEST_F(DailyRewardsTest, RefreshesEachRealSecondAndOnFocusAndResume) {
  App& app = Ready();
  const int before = app.stateChanges;
  app.device->time().SetTimeScale(0);
  party.StepSeconds(3.05);
  EXPECT_GE(app.stateChanges - before, 3);
  EXPECT_LE(app.stateChanges - before, 4);
  const int ticks = app.stateChanges;
  app.On([&] {
    app.device->NotifyFocus(true);
    app.device->NotifyPause(false);
  });
  EXPECT_EQ(app.stateChanges, ticks + 2);
}

}  // namespace
}  // namespace hummbox::profile
