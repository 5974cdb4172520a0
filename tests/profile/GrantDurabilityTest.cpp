// Every grant of the wallet — a skin bought with coins, the coins-to-tickets exchange, the free
// tickets of a rewarded item and the final board's coin credit — against what can go wrong
// between the device and the backend: a failed save and its retry, a save that reached the
// backend but whose answer was lost, a restart before the answer came, a second device on the
// same account, and balances at the edge of their range. After each the backend holds one whole
// record that loads, and no device holds a grant twice.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "match/ImitorFinalScorePlayerRow.h"
#include "platform/engine/Party.h"
#include "profile/PlayerDataManager.h"
#include "profile/RewardedAdsItemsManager.h"
#include "server/embedded/InstallEmbedded.h"
#include "tests/support/AppPhone.h"
#include "tests/support/AppPhonesTest.h"

namespace hummbox::profile {
namespace {

using LostAnswer = server::embedded::ServiceHooks::LostAnswer;

constexpr const char* kWallet = "PlayerWalletV1";
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// What a grant is about: both balances and the owned skins.
struct Wallet {
  std::int32_t coins = 0;
  std::int32_t tickets = 0;
  std::vector<std::string> owned{"Pabu"};
  bool operator==(const Wallet&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Wallet& w) {
  out << w.coins << " coins, " << w.tickets << " tickets, skins";
  for (const auto& s : w.owned) out << ' ' << s;
  return out;
}

std::string RecordOf(const Wallet& w) {
  nlohmann::json record = {{"PlayerCoins", w.coins}, {"PlayerTickets", w.tickets}, {"OwnedSkins", w.owned}};
  return record.dump();
}

// One run of the app: its profile owner and a rewarded-items screen.
struct App : testing::AppPhone {
  App(engine::Party& party, const std::filesystem::path& folder,
      const std::shared_ptr<server::embedded::EmbeddedBackend>& backend, const std::string& name)
      : AppPhone(party, folder, backend, name) {
    engine::DeviceScope scope(*device);
    profile = device->CreateObject("PlayerDataManager")->AddComponent<PlayerDataManager>();
    items = device->CreateObject("RewardedItems")->AddComponent<RewardedAdsItemsManager>();
    profile->CloudOperationFailed.Subscribe([this](const std::exception_ptr&) { ++failures; });
  }
  Wallet Held() const { return {profile->PlayerCoins(), profile->PlayerTickets(), profile->OwnedSkinIds()}; }

  PlayerDataManager* profile = nullptr;
  RewardedAdsItemsManager* items = nullptr;
  int failures = 0;
};

// One grant: the wallet it starts from, what it does on the device, and the wallet after it.
struct Grant {
  const char* name;
  Wallet before;
  std::function<bool(App&)> apply;
  Wallet after;
};

std::vector<Grant> Grants() {
  return {
      {"skin purchase",
       {130, 3},
       [](App& a) { return a.profile->TryPurchaseSkin("Man2", 100); },
       {30, 3, {"Pabu", "Man2"}}},
      {"coin exchange", {40, 2}, [](App& a) { return a.profile->TryExchangeCoinsForTickets(36, 8); }, {4, 10}},
      {"rewarded tickets",
       {0, 1},
       [](App& a) {
         a.items->GetFreeTickets(3);
         return true;
       },
       {0, 4}},
      {"board credit",
       {10, 0},
       [](App& a) { return match::ImitorFinalScorePlayerRow::SaveScore(*a.device, 3); },
       {13, 0}},
  };
}

class GrantDurabilityTest : public testing::AppPhonesTest<App> {
 protected:
  GrantDurabilityTest() : AppPhonesTest("grant-durability") {}

  App& Launch(const std::string& stored = "") {
    App& app = Start(home.path());
    if (!stored.empty()) app.online->cloud.Seed(kWallet, stored);
    return app;
  }
  // A launched app whose profile has loaded and has nothing left to save.
  App& Ready(const std::string& stored = "") {
    App& app = Launch(stored);
    EXPECT_TRUE(Run([&] { return app.profile->IsReady() && !app.profile->HasUnsavedChanges(); }));
    app.cloud().ClearCalls();
    return app;
  }
  bool Run(const std::function<bool()>& done, double seconds = 10) { return party.RunUntil(done, seconds); }
  bool Settled(App& app) {
    return Run([&] { return !app.profile->HasUnsavedChanges() && app.cloud().HeldCount() == 0; });
  }
  void Apply(App& app, const Grant& g) {
    EXPECT_TRUE(app.On([&] { return g.apply(app); })) << g.name;
  }
  // The record the backend holds, read as the wallet.
  Wallet Stored(App& app) {
    nlohmann::json r = nlohmann::json::parse(app.online->cloud.StoredText(kWallet).value_or("{}"));
    return {r.value("PlayerCoins", -1), r.value("PlayerTickets", -1),
            r.value("OwnedSkins", std::vector<std::string>{})};
  }
  // A fresh app on the account loads what the backend holds: the one record, whole.
  Wallet Reloaded() {
    App& again = Ready();
    EXPECT_TRUE(again.profile->IsReady());
    Wallet held = again.Held();
    Quit(again);
    return held;
  }
};

// The device keeps a change until the backend has confirmed it, and every save sends the whole
// record: a second save of the same grant is the same record again, never a second grant.
TEST_F(GrantDurabilityTest, AFailedOrUnansweredSaveIsSentAgainAndGrantsOnce) {
  struct Scenario {
    const char* name;
    std::function<void(server::embedded::ServiceHooks&)> arm;
    std::size_t lost;  // answers lost after the backend stored the record
  };
  const Scenario scenarios[] = {
      {"the save failed", [](auto& h) { h.FailNext("Save", 1); }, 0},
      {"the answer was lost", [](auto& h) { h.LoseAnswerNext("Save", 1, LostAnswer::Fail); }, 1},
      {"two answers were lost", [](auto& h) { h.LoseAnswerNext("Save", 2, LostAnswer::Fail); }, 2},
  };
  for (const Grant& g : Grants())
    for (const Scenario& s : scenarios) {
      SCOPED_TRACE(std::string(g.name) + ", " + s.name);
      App& app = Ready(RecordOf(g.before));
      s.arm(app.cloud());
      Apply(app, g);
      EXPECT_EQ(app.Held(), g.after);
      ASSERT_TRUE(Settled(app));
      EXPECT_EQ(app.failures, static_cast<int>(std::max<std::size_t>(s.lost, 1)));
      EXPECT_EQ(app.cloud().LostCount(), s.lost);
      EXPECT_EQ(app.Held(), g.after) << "the device holds the grant once";
      EXPECT_EQ(Stored(app), g.after) << "the backend holds it once";
      // Every save carried the same whole record.
      std::vector<std::string> bodies = app.cloud().BodiesOf("Save");
      EXPECT_EQ(bodies.size(), std::max<std::size_t>(s.lost, 1) + 1);
      for (const std::string& body : bodies) EXPECT_EQ(body, bodies.front());
      Quit(app);
      EXPECT_EQ(Reloaded(), g.after);
    }
}

// The app goes away while its save is open. Either the backend already stored the record and the
// next run loads the grant, once; or the save never arrived and the backend holds the whole
// record from before it (no coins taken without what they bought, nothing bought for free; free
// tickets or a credit made in that run go with it, which a quit avoids by sending them first).
TEST_F(GrantDurabilityTest, ARestartBeforeTheAnswerLoadsOneWholeRecord) {
  for (const Grant& g : Grants()) {
    {
      SCOPED_TRACE(std::string(g.name) + ", stored before the restart");
      App& app = Ready(RecordOf(g.before));
      app.cloud().LoseAnswerNext("Save", 1, LostAnswer::Silence);
      Apply(app, g);
      ASSERT_TRUE(Run([&] { return app.cloud().LostCount() == 1; }));
      EXPECT_TRUE(app.profile->HasUnsavedChanges()) << "no answer came";
      Quit(app);
      App& next = Ready();
      EXPECT_EQ(next.Held(), g.after);
      EXPECT_EQ(next.cloud().CountOf("Save"), 0u) << "nothing left to send";
      Quit(next);
    }
    {
      SCOPED_TRACE(std::string(g.name) + ", lost on the way");
      App& app = Ready(RecordOf(g.before));
      app.cloud().HoldNext("Save");
      Apply(app, g);
      ASSERT_TRUE(Run([&] { return app.cloud().HeldCount() == 1; }));
      Quit(app);
      EXPECT_EQ(Reloaded(), g.before);
    }
    {
      SCOPED_TRACE(std::string(g.name) + ", quit after a failed save");
      App& app = Ready(RecordOf(g.before));
      app.cloud().FailNext("Save", 1);
      Apply(app, g);
      ASSERT_TRUE(Run([&] { return app.failures == 1; }));
      // Quitting sends what is not saved yet, before the retry's pause is over.
      app.On([&] { app.device->NotifyQuit(); });
      ASSERT_TRUE(Run([&] { return !app.profile->HasUnsavedChanges(); }, 1));
      Quit(app);
      EXPECT_EQ(Reloaded(), g.after);
    }
  }
}

// Two devices on one account each hold the whole record and overwrite it whole, never merged: the
// last save wins entire. Each device holds its own state with no grant twice, and the backend
// always holds one whole record that loads.
TEST_F(GrantDurabilityTest, ASecondDeviceOnTheSameAccountOverwritesTheRecordWhole) {
  for (const Grant& g : Grants()) {
    SCOPED_TRACE(g.name);
    App& phone = Ready(RecordOf(g.before));
    App& tablet = Ready();
    ASSERT_EQ(tablet.Held(), g.before);

    Apply(phone, g);
    ASSERT_TRUE(Settled(phone));
    EXPECT_EQ(Stored(phone), g.after);
    EXPECT_EQ(tablet.Held(), g.before) << "the tablet does not reload while it runs";

    // The tablet saves an unrelated change: its whole record replaces the phone's grant.
    tablet.On([&] { tablet.profile->SetPlayerName("Tablet"); });
    ASSERT_TRUE(Settled(tablet));
    EXPECT_EQ(Stored(tablet), g.before);
    EXPECT_EQ(phone.Held(), g.after) << "the phone keeps its grant, once";
    EXPECT_EQ(Reloaded(), g.before);

    // The phone's next change writes its whole state back: the grant with what it cost.
    phone.On([&] { phone.profile->SetPlayerName("Phone"); });
    ASSERT_TRUE(Settled(phone));
    EXPECT_EQ(Stored(phone), g.after);
    EXPECT_EQ(Reloaded(), g.after);

    // A restart of the tablet loads the phone's record.
    Quit(tablet);
    App& restarted = Ready();
    EXPECT_EQ(restarted.Held(), g.after);
    Quit(restarted);
    Quit(phone);
  }
}

TEST_F(GrantDurabilityTest, BalancesAtTheEdgeSaturateAndNeverWrap) {
  struct Case {
    const char* name;
    Wallet before;
    std::function<bool(App&)> apply;
    Wallet after;
  };
  const Case cases[] = {
      {"board credit to one below the largest",
       {kMax - 3, 0},
       [](App& a) { return match::ImitorFinalScorePlayerRow::SaveScore(*a.device, 2); },
       {kMax - 1, 0}},
      {"board credit to the largest",
       {kMax - 3, 0},
       [](App& a) { return match::ImitorFinalScorePlayerRow::SaveScore(*a.device, 3); },
       {kMax, 0}},
      {"board credit past the largest",
       {kMax - 3, 0},
       [](App& a) { return match::ImitorFinalScorePlayerRow::SaveScore(*a.device, kMax); },
       {kMax, 0}},
      {"board credit of a negative score",
       {kMax, 0},
       [](App& a) { return match::ImitorFinalScorePlayerRow::SaveScore(*a.device, -5); },
       {kMax, 0}},
      {"rewarded tickets past the largest",
       {0, kMax - 1},
       [](App& a) {
         a.items->GetFreeTickets(kMax);
         return true;
       },
       {0, kMax}},
      {"exchange up to the largest",
       {kMax, kMax - 8},
       [](App& a) { return a.profile->TryExchangeCoinsForTickets(36, 8); },
       {kMax - 36, kMax}},
      {"exchange past the largest: the tickets saturate",
       {36, kMax - 1},
       [](App& a) { return a.profile->TryExchangeCoinsForTickets(36, 8); },
       {0, kMax}},
      {"a skin for every coin there can be",
       {kMax, 0},
       [](App& a) { return a.profile->TryPurchaseSkin("Man2", kMax); },
       {0, 0, {"Pabu", "Man2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App& app = Ready(RecordOf(c.before));
    EXPECT_TRUE(app.On([&] { return c.apply(app); }));
    EXPECT_EQ(app.Held(), c.after);
    ASSERT_TRUE(Settled(app));
    EXPECT_EQ(Stored(app), c.after);
    Quit(app);
    EXPECT_EQ(Reloaded(), c.after) << "the saved record loads";
  }
}

}  // namespace
}  // namespace hummbox::profile
