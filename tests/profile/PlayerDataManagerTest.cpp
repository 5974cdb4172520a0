// The profile owner against the in-process backend: the one shared load and its migration of
// the older keys, records it refuses (and leaves alone), the ready checks, the setters, saves
// under the one-slot lock, retries of failed saves, account changes and daily-reward claims.
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/engine/Text.h"
#include "profile/PlayerDataManager.h"
#include "services/AuthenticationManager.h"
#include "tests/support/OnlinePhone.h"

namespace hummbox::profile {
namespace {

using testing::FailureOf;
using testing::OnlinePhone;

// The whole profile is stored as one JSON record under this key. PlayerName, PlayerTickets and
// PlayerCoins are the older keys, read in the same load.
constexpr const char* kWallet = "PlayerWalletV1";
constexpr const char* kNotLoaded = "Await InitializeAsync() before modifying player data.";
constexpr const char* kOtherAccount = "Sign in to the account whose data was loaded before saving.";
constexpr const char* kInvalidWallet = "Invalid cloud wallet; refusing to overwrite it.";
// Compared as exact text with what the backend holds, so member order and spacing count as much as
// the values.
constexpr const char* kNewPlayerRecord =
    R"({"PlayerName":"Player","PlayerTickets":5,"PlayerCoins":0,"SelectedSkin":"Pabu","OwnedSkins":["Pabu"],)"
    R"("GrantedTransactions":[],"DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":0}})";

// Each test gets its own device and backend. The events list keeps the order in which the owner
// raised things, so one comparison checks kind, value and order together.
class ProfileTest : public ::testing::Test {
 protected:
  // Seeds the stored keys, then makes the profile owner, which starts its load.
  PlayerDataManager& Create(const std::map<std::string, std::string>& stored = {}) {
    for (const auto& [key, text] : stored) phone.online().cloud.Seed(key, text);
    // The handlers below are attached only after Add returns, so tests that expect the load's
    // events rely on the load not finishing inside Add.
    owner = phone.Add<PlayerDataManager>("PlayerDataManager");
    owner->TicketsChanged.Subscribe([this](std::int32_t t) { events.push_back("tickets " + std::to_string(t)); });
    owner->CoinsChanged.Subscribe([this](std::int32_t c) { events.push_back("coins " + std::to_string(c)); });
    owner->DataLoaded.Subscribe([this] { events.push_back("loaded"); });
    owner->NotEnoughTickets.Subscribe([this] { events.push_back("not enough"); });
    owner->CloudOperationFailed.Subscribe([this](const std::exception_ptr&) { events.push_back("failed"); });
    return *owner;
  }
  // A new player's load is followed by a save of the new record. Waiting for that too, then
  // clearing both logs, lets a test count saves and events from zero.
  PlayerDataManager& Loaded(const std::map<std::string, std::string>& stored = {}) {
    Create(stored);
    EXPECT_TRUE(phone.Run([&] { return owner->IsReady() && !owner->HasUnsavedChanges(); }));
    events.clear();
    phone.cloudHooks().ClearCalls();
    return *owner;
  }
  std::size_t Saves() { return phone.cloudHooks().CountOf("Save"); }
  // Needs at least one save since the calls were last cleared, because back() on an empty list is
  // undefined. The request body is an object keyed by record name, hence the index.
  nlohmann::json LastSaved() { return nlohmann::json::parse(phone.cloudHooks().BodiesOf("Save").back())[kWallet]; }
  // Reads what the backend really holds, not what was sent. The "(none)" fallback is not JSON, so
  // a test that parses it fails loudly when nothing was stored.
  std::string Stored(const char* key = kWallet) { return phone.online().cloud.StoredText(key).value_or("(none)"); }
  // What a change throws ("" when it does not).
  std::string Refusal(const std::function<void()>& change) {
    // Handing back the message instead of the exception lets one comparison check both that the
    // change was refused and why.
    try {
      phone.On(change);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  // False means the wait ran out, so callers assert on it. A call still held by the hooks also
  // counts as unsettled.
  bool Settled() {
    return phone.Run([&] { return !owner->HasUnsavedChanges() && phone.cloudHooks().HeldCount() == 0; });
  }

  OnlinePhone phone;
  // Borrowed from the phone, and null until Create has run.
  PlayerDataManager* owner = nullptr;
  std::vector<std::string> events;
};

TEST_F(ProfileTest, ANewPlayerGetsTheDefaultsAndOneSaveOfTheNewRecord) {
  Create();
  // Readiness alone is too early to stop: the record is saved after the load, and Stored() would
  // still find nothing.
  ASSERT_TRUE(phone.Run([&] { return owner->IsReady() && Saves() == 1 && !owner->HasUnsavedChanges(); }));
  EXPECT_EQ(events, (std::vector<std::string>{"tickets 5", "coins 0", "loaded"}));
  // One request asks for the record and the older keys together, so migration needs no second
  // round trip.
  EXPECT_EQ(phone.cloudHooks().BodiesOf("Load"),
            std::vector<std::string>{R"(["PlayerCoins","PlayerName","PlayerTickets","PlayerWalletV1"])"});
  EXPECT_EQ(Stored(), kNewPlayerRecord);
  EXPECT_EQ(owner->PlayerName(), "Player");
  EXPECT_EQ(owner->OwnedSkinIds(), std::vector<std::string>{"Pabu"});
  // Extra frames give an unwanted second save time to show up before the count is checked again.
  phone.Frames(30);
  EXPECT_EQ(Saves(), 1u);
}

struct LoadCase {
  const char* why;
  std::map<std::string, std::string> stored;
  std::string name;
  std::int32_t tickets, coins;
  std::string selected;
  std::vector<std::string> owned;
  bool saved;  // the record was built and written
};

// The record is written only when none was stored. A stored record that needs cleaning is
// corrected in memory and left as it is in the cloud until something changes.
TEST_F(ProfileTest, LoadAndMigrationTable) {
  const std::string longName = "abcdefghijklmnopqrstuvwxy";  // 25 units
  // Without a record, missing tickets become 5 and -3 is raised to 0. With a record, a missing
  // balance reads as 0, not 5. In the third case " Man2" is trimmed, its duplicate, the blank and
  // the null are dropped, and Pabu is appended because it is always owned; Woman2 is not owned, so
  // the selection becomes Pabu. The 25-unit name is cut to its first 20.
  const LoadCase cases[] = {
      {"older keys only",
       {{"PlayerTickets", "-3"}, {"PlayerCoins", "40"}, {"PlayerName", R"("  Ann  ")"}},
       "Ann",
       0,
       40,
       "Pabu",
       {"Pabu"},
       true},
      {"older name only", {{"PlayerName", R"("   ")"}}, "Player", 5, 0, "Pabu", {"Pabu"}, true},
      {"record only: skins cleaned, an unowned selection falls back",
       {{kWallet, R"({"PlayerName":")" + longName +
                      R"(","PlayerTickets":2,"PlayerCoins":7,"SelectedSkin":"Woman2",)"
                      R"("OwnedSkins":[" Man2","Man2","",null]})"}},
       "abcdefghijklmnopqrst",
       2,
       7,
       "Pabu",
       {"Man2", "Pabu"},
       false},
      {"record and older keys: the record wins",
       {{kWallet, R"({"PlayerName":"Rec","PlayerTickets":1,"SelectedSkin":"Man2","OwnedSkins":["Pabu","Man2"]})"},
        {"PlayerTickets", "99"},
        {"PlayerName", R"("Old")"}},
       "Rec",
       1,
       0,
       "Man2",
       {"Pabu", "Man2"},
       false},
      {"no SelectedSkin member, skins the game does not know kept",
       {{kWallet, R"({"PlayerName":null,"OwnedSkins":["Dragon"],"GrantedTransactions":null,"DailyRewards":null})"}},
       "Player",
       0,
       0,
       "Pabu",
       {"Dragon", "Pabu"},
       false},
  };
  for (const auto& c : cases) {
    OnlinePhone fresh;  // a backend of its own
    for (const auto& [key, text] : c.stored) fresh.online().cloud.Seed(key, text);
    auto* p = fresh.Add<PlayerDataManager>("PlayerDataManager");
    ASSERT_TRUE(fresh.Run([&] { return p->IsReady() && !p->HasUnsavedChanges(); })) << c.why;
    // The cases that expect no save need this margin, or a late write would go unnoticed.
    fresh.Frames(10);
    EXPECT_EQ(p->PlayerName(), c.name) << c.why;
    EXPECT_EQ(p->PlayerTickets(), c.tickets) << c.why;
    EXPECT_EQ(p->PlayerCoins(), c.coins) << c.why;
    EXPECT_EQ(p->SelectedSkinId(), c.selected) << c.why;
    EXPECT_EQ(p->OwnedSkinIds(), c.owned) << c.why;
    EXPECT_EQ(fresh.cloudHooks().CountOf("Save"), c.saved ? 1u : 0u) << c.why;
    // The older keys are never written.
    for (const auto& [key, text] : c.stored) {
      if (key != kWallet) {
        EXPECT_EQ(fresh.online().cloud.StoredText(key), text) << c.why;
      }
    }
  }
}

TEST_F(ProfileTest, ARecordItRefusesIsNeverTakenNorOverwrittenAndALaterLoadTriesAgain) {
  const std::string progressText = "Invalid daily reward progress.";
  // A record is either taken whole or refused. Negative balances are refused here, though the
  // older keys clamp them. 3000000000 does not fit in 32 bits, and 1.5 and "12" are not converted.
  // A null SelectedSkin is refused while a missing one means Pabu. Bad daily progress in an
  // otherwise readable record has its own message.
  const struct {
    std::string record, failure;
  } cases[] = {
      {"{not json", kInvalidWallet},
      {"null", kInvalidWallet},
      {"[1,2]", kInvalidWallet},
      {R"({"PlayerTickets":-1})", kInvalidWallet},
      {R"({"PlayerCoins":-5})", kInvalidWallet},
      {R"({"PlayerCoins":3000000000})", kInvalidWallet},
      {R"({"PlayerCoins":1.5})", kInvalidWallet},
      {R"({"PlayerCoins":"12"})", kInvalidWallet},
      {R"({"PlayerName":42})", kInvalidWallet},
      {R"({"SelectedSkin":null})", kInvalidWallet},
      {R"({"SelectedSkin":"  "})", kInvalidWallet},
      {R"({"OwnedSkins":"Pabu"})", kInvalidWallet},
      {R"({"OwnedSkins":[1]})", kInvalidWallet},
      {R"({"DailyRewards":"soon"})", kInvalidWallet},
      {R"({"PlayerName":"Ann","DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":-1}})", progressText},
      {R"({"PlayerName":"Ann","DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":253402300800}})",
       progressText},
      {R"({"PlayerName":"Ann","DailyRewards":{"TotalClaims":-1}})", progressText},
  };
  for (const auto& c : cases) {
    OnlinePhone fresh;
    fresh.online().cloud.Seed(kWallet, c.record);
    auto* p = fresh.Add<PlayerDataManager>("PlayerDataManager");
    // IsReady never turns true for these records, so the logged failure is the only sign that the
    // load has ended.
    ASSERT_TRUE(fresh.Run([&] {
      return fresh.dev().log().ContainsPrefix("[PlayerDataManager] Cloud operation failed: ");
    })) << c.record;
    EXPECT_TRUE(fresh.dev().log().Contains("[PlayerDataManager] Cloud operation failed: InvalidOperationException: " +
                                           c.failure))
        << c.record;
    EXPECT_FALSE(p->IsReady()) << c.record;
    EXPECT_FALSE(p->Data().has_value()) << c.record << ": nothing of it is taken";
    // With no data taken, the getter answers with the default of 5, whatever number the refused
    // record holds.
    EXPECT_EQ(p->PlayerTickets(), 5) << c.record;
    EXPECT_EQ(fresh.cloudHooks().CountOf("Save"), 0u) << c.record;
    // The stored text must match to the byte, so a player's damaged record can still be mended
    // later.
    EXPECT_EQ(fresh.online().cloud.StoredText(kWallet), c.record) << c.record;
  }

  // Once the record is mended, the next call loads it.
  Create({{kWallet, R"({"PlayerTickets":-1})"}});
  ASSERT_TRUE(phone.Run([&] { return !events.empty(); }));
  EXPECT_EQ(events, std::vector<std::string>{"failed"});
  phone.online().cloud.Seed(kWallet, R"({"PlayerName":"Mended"})");
  // A failed load is not remembered as the shared one: this call starts a new load, which reads
  // the mended record.
  auto again = phone.On([&] { return owner->InitializeAsync(); });
  ASSERT_TRUE(phone.Settle(again));
  EXPECT_TRUE(again.IsCompletedSuccessfully());
  EXPECT_EQ(owner->PlayerName(), "Mended");
}

// A number out of range is clamped, but a value of another type fails the load. Writing a record
// anyway would lose the player's older balance for good, since a record wins over the older keys
// in later loads.
TEST_F(ProfileTest, AStoredOlderKeyOfTheWrongKindFailsTheLoadAndNothingIsWritten) {
  Create({{"PlayerTickets", R"("many")"}});
  ASSERT_TRUE(phone.Run([&] { return !events.empty(); }));
  EXPECT_TRUE(phone.dev().log().Contains(
      "[PlayerDataManager] Cloud operation failed: InvalidDataException: The cloud record \"PlayerTickets\" is not a "
      "32-bit integer."));
  EXPECT_EQ(Stored(), "(none)");
}

TEST_F(ProfileTest, EveryCallerWaitsForTheOneLoadAndItsOneSignIn) {
  // The hold must be set before Create, which already starts the load.
  phone.cloudHooks().HoldNext("Load");
  Create();
  auto a = phone.On([&] { return owner->InitializeAsync(); });
  ASSERT_TRUE(phone.Run([&] { return phone.cloudHooks().HeldCount() == 1; }));
  // One call joins before the request reaches the backend and one while it is held open. Both must
  // get the same task, or a second sign-in and load would run beside the first.
  auto b = phone.On([&] { return owner->InitializeAsync(); });
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(owner->IsReady());
  phone.cloudHooks().ReleaseHeld();
  ASSERT_TRUE(phone.Settle(a));
  EXPECT_TRUE(a.IsCompletedSuccessfully());
  EXPECT_EQ(phone.signInHooks().CountOf("SignIn"), 1u);
  EXPECT_EQ(phone.cloudHooks().CountOf("Load"), 1u);
  // Loaded: a completed task, no second load, and DataLoaded only the once.
  EXPECT_TRUE(phone.On([&] { return owner->InitializeAsync(); }).IsCompletedSuccessfully());
  phone.Frames(5);
  EXPECT_EQ(phone.cloudHooks().CountOf("Load"), 1u);
  EXPECT_EQ(std::count(events.begin(), events.end(), "loaded"), 1);
}

TEST_F(ProfileTest, BeforeLoadingChangesAreRefusedAndReadsAnswerWithTheDefaults) {
  phone.cloudHooks().HoldNext("Load");
  Create();
  auto& p = *owner;
  // GetDailyRewardProgress changes nothing but is refused too, because a default answer could make
  // a reward look due.
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"SetPlayerName", [&] { p.SetPlayerName("Ann"); }},
      {"SetPlayerTickets", [&] { p.SetPlayerTickets(3); }},
      {"SetPlayerCoins", [&] { p.SetPlayerCoins(3); }},
      {"Add100Coins", [&] { p.Add100Coins(); }},
      {"GetDailyRewardProgress", [&] { p.GetDailyRewardProgress(); }},
      {"SetSelectedSkin", [&] { p.SetSelectedSkin("Pabu"); }},
      {"AddOwnedSkin", [&] { p.AddOwnedSkin("Man2"); }},
      {"TryPurchaseSkin", [&] { p.TryPurchaseSkin("Man2", 0); }},
  };
  for (const auto& [name, change] : changes) EXPECT_EQ(Refusal(change), kNotLoaded) << name;
  // The save reports its refusal through the returned task, while the setters above throw
  // directly.
  auto save = phone.On([&] { return p.SavePlayerDataAsync(); });
  EXPECT_EQ(FailureOf(save), kNotLoaded);
  // Spending answers false instead of throwing, and raises no NotEnoughTickets, as the empty event
  // list below shows.
  EXPECT_FALSE(phone.On([&] { return p.TrySpendTickets(1); }));
  // The questions that open something answer no until the load is done, even though the plain
  // getters show 5 tickets and the Pabu skin.
  EXPECT_FALSE(p.IsSkinOwned("Pabu"));
  EXPECT_FALSE(p.HasTicket());
  EXPECT_EQ(p.PlayerTickets(), 5);
  EXPECT_EQ(p.SelectedSkinId(), "Pabu");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(Saves(), 0u);
}

TEST_F(ProfileTest, SettersStoreBoundedBalancesSaveAndRaise) {
  auto& p = Loaded();
  // Starts from 5 tickets and 0 coins. Negative coins become 0, and the sum above the 32-bit limit
  // becomes 2147483647; an int32 parameter would have wrapped before the setter could bound it.
  // Spending 6 of 5 fails, and spending -4 must not add tickets.
  phone.On([&] {
    p.SetPlayerCoins(-10);
    p.SetPlayerCoins(std::int64_t{std::numeric_limits<std::int32_t>::max()} + 500);  // a sum made in 64 bits
    p.Add100Coins();                                                                 // saturates, never wraps
    EXPECT_FALSE(p.TrySpendTickets(6));
    EXPECT_TRUE(p.TrySpendTickets(-4));  // spends nothing, still stores and raises
    EXPECT_TRUE(p.TrySpendTickets(5));
    EXPECT_FALSE(p.TrySpendTickets(1));
    p.SetPlayerName("  Zoë  ");
  });
  // A balance event comes with every store, also when the value stays the same: "coins 0" follows
  // 0, and the second "coins 2147483647" comes from Add100Coins.
  EXPECT_EQ(events, (std::vector<std::string>{"coins 0", "coins 2147483647", "coins 2147483647", "not enough",
                                              "tickets 5", "tickets 0", "not enough"}));
  EXPECT_FALSE(p.HasTicket());
  ASSERT_TRUE(Settled());
  auto saved = LastSaved();
  EXPECT_EQ(saved["PlayerName"], "Zoë");
  EXPECT_EQ(saved["PlayerCoins"], 2147483647);
  EXPECT_EQ(saved["PlayerTickets"], 0);
}

TEST_F(ProfileTest, SkinsAreOwnedExactlyBoughtWithCoinsAndSelectedOnlyWhenOwned) {
  auto& p = Loaded({{kWallet, R"({"PlayerCoins":50,"OwnedSkins":["Pabu"]})"}});
  std::vector<std::string> skins;
  p.OwnedSkinAdded.Subscribe([&](const std::string& id) { skins.push_back("added " + id); });
  p.SelectedSkinChanged.Subscribe([&](const std::string& id) { skins.push_back("selected " + id); });
  // From 50 coins, a price of 60 is refused and 30 leaves 20. Buying the owned skin again answers
  // true and leaves the 20 alone. Ids are compared with case, so "man2" is not Man2.
  phone.On([&] {
    EXPECT_FALSE(p.SetSelectedSkin("Man2"));
    EXPECT_FALSE(p.TryPurchaseSkin("Man2", 60));
    EXPECT_TRUE(p.TryPurchaseSkin("Man2", 30));
    EXPECT_TRUE(p.TryPurchaseSkin("Man2", 30)) << "owned: nothing charged";
    EXPECT_TRUE(p.AddOwnedSkin("Woman2"));
    EXPECT_FALSE(p.AddOwnedSkin("Woman2"));
    EXPECT_FALSE(p.IsSkinOwned("man2"));
    EXPECT_TRUE(p.SetSelectedSkin("Man2"));
    EXPECT_TRUE(p.SetSelectedSkin("Man2"));
  });
  EXPECT_TRUE(phone.dev().log().Contains("[PlayerDataManager] Cannot select unowned skin 'Man2'."));
  // The second selection of Man2 answers true but raises nothing, and neither the refused purchase
  // nor the repeated ones add an event.
  EXPECT_EQ(skins, (std::vector<std::string>{"added Man2", "added Woman2", "selected Man2"}));
  EXPECT_EQ(p.PlayerCoins(), 20);
  ASSERT_TRUE(Settled());
  EXPECT_EQ(LastSaved()["OwnedSkins"], nlohmann::json::parse(R"(["Pabu","Man2","Woman2"])"));
  EXPECT_EQ(LastSaved()["SelectedSkin"], "Man2");
}

TEST_F(ProfileTest, ChangesMadeWhileASaveIsOpenEndInOneMoreSaveOfTheLatestState) {
  auto& p = Loaded();
  // Holding the first save keeps the one slot busy, so the later changes have to wait.
  phone.cloudHooks().HoldNext("Save");
  phone.On([&] { p.SetPlayerCoins(10); });
  ASSERT_TRUE(phone.Run([&] { return phone.cloudHooks().HeldCount() == 1; }));
  phone.On([&] {
    p.SetPlayerCoins(20);
    p.SetPlayerTickets(7);
  });
  phone.Frames(10);
  EXPECT_EQ(Saves(), 1u) << "saves never overlap";
  phone.cloudHooks().ReleaseHeld();
  ASSERT_TRUE(Settled());
  phone.Frames(10);
  ASSERT_EQ(Saves(), 2u);
  auto bodies = phone.cloudHooks().BodiesOf("Save");
  // The first body still has 10: it was fixed when that save began. The changes to 20 coins and 7
  // tickets share the second save instead of taking one each.
  EXPECT_EQ(nlohmann::json::parse(bodies[0])[kWallet]["PlayerCoins"], 10);
  EXPECT_EQ(nlohmann::json::parse(bodies[1])[kWallet]["PlayerCoins"], 20);
  EXPECT_EQ(nlohmann::json::parse(bodies[1])[kWallet]["PlayerTickets"], 7);
  EXPECT_EQ(nlohmann::json::parse(Stored())["PlayerCoins"], 20);
}

TEST_F(ProfileTest, AFailedSaveIsReportedKeptAndTriedAgainWithGrowingPauses) {
  auto& p = Loaded();
  // Two failures are queued, so the first save and its first retry fail and the third attempt goes
  // through.
  phone.cloudHooks().FailNext("Save", 2);
  phone.On([&] { p.SetPlayerCoins(10); });
  ASSERT_TRUE(phone.Run([&] { return Saves() == 1 && !events.empty() && events.back() == "failed"; }));
  EXPECT_TRUE(phone.dev().log().Contains(
      "[PlayerDataManager] Cloud operation failed: IOException: Could not reach the cloud save service."));
  EXPECT_TRUE(p.HasUnsavedChanges());
  // The first retry comes after 2 s, the next after 4 s more.
  phone.party().StepSeconds(1.5);
  EXPECT_EQ(Saves(), 1u);
  ASSERT_TRUE(phone.Run([&] { return Saves() == 2; }, 1));
  phone.party().StepSeconds(3.5);
  EXPECT_EQ(Saves(), 2u);
  ASSERT_TRUE(phone.Run([&] { return !p.HasUnsavedChanges(); }, 1));
  EXPECT_EQ(Saves(), 3u);
  EXPECT_EQ(nlohmann::json::parse(Stored())["PlayerCoins"], 10);
  EXPECT_EQ(PlayerDataManager::RetryDelaySeconds(1), 2);
  // The pause stops growing at 60 s, so a long outage neither overflows the delay nor leaves
  // changes waiting for hours.
  EXPECT_EQ(PlayerDataManager::RetryDelaySeconds(20), 60);
}

TEST_F(ProfileTest, QuittingSavesWhatIsNotSavedYet) {
  auto& p = Loaded();
  // The failure puts the owner into its 2 s retry pause, the state in which quitting could lose
  // the change.
  phone.cloudHooks().FailNext("Save", 1);
  phone.On([&] { p.SetPlayerTickets(9); });
  ASSERT_TRUE(phone.Run([&] { return !events.empty() && events.back() == "failed"; }));
  phone.On([&] { phone.dev().NotifyQuit(); });
  ASSERT_TRUE(phone.Run([&] { return !p.HasUnsavedChanges(); }, 0.5)) << "long before the retry is due";
  EXPECT_EQ(nlohmann::json::parse(Stored())["PlayerTickets"], 9);
}

TEST_F(ProfileTest, AnAccountChangeIsCaughtDuringTheLoadAndAtEveryChange) {
  phone.cloudHooks().HoldNext("Load");
  Create();
  ASSERT_TRUE(phone.Run([&] { return phone.cloudHooks().HeldCount() == 1; }));
  auto account = phone.online().signIn.account();
  // Copied before the id is overwritten, because the test needs it again to restore the account
  // and to compare with the new player.
  std::string mine = *account->playerId;
  // The account is swapped while the answer is held, so the owner must compare the player after
  // the load with the one before it. Otherwise one player's data would be taken as another's.
  account->playerId = "someone-else";
  phone.cloudHooks().ReleaseHeld();
  ASSERT_TRUE(phone.Run([&] { return !events.empty(); }));
  EXPECT_TRUE(phone.dev().log().Contains(
      "[PlayerDataManager] Cloud operation failed: InvalidOperationException: The account changed while loading player "
      "data."));
  EXPECT_FALSE(owner->Data().has_value());

  account->playerId = mine;
  auto load = phone.On([&] { return owner->InitializeAsync(); });
  ASSERT_TRUE(phone.Settle(load));
  ASSERT_TRUE(owner->IsReady());
  // The successful load writes a new record. That save has to finish before the calls are cleared,
  // or it would be counted against the refusals below.
  ASSERT_TRUE(Settled());
  phone.cloudHooks().ClearCalls();

  phone.On([&] { phone.online().signIn.SignOut(); });
  EXPECT_EQ(Refusal([&] { owner->SetPlayerCoins(99); }), kOtherAccount);
  // Before loading, TrySpendTickets answered false; with loaded data and the wrong account it
  // throws.
  EXPECT_EQ(Refusal([&] { owner->TrySpendTickets(1); }), kOtherAccount);
  EXPECT_EQ(Refusal([&] { owner->InitializeAsync(); }), kOtherAccount);  // loaded: the check throws at once
  EXPECT_EQ(owner->PlayerCoins(), 0) << "reads answer from the loaded profile";

  // Signed in again, but as a new player: still refused, and nothing reaches the new account.
  phone.On([&] { phone.online().signIn.ForgetDevice(); });
  auto signIn = phone.On([] { return services::AuthenticationManager::InitializeAsync(); });
  ASSERT_TRUE(phone.Settle(signIn));
  ASSERT_TRUE(signIn.IsCompletedSuccessfully()) << signIn.ErrorMessage();
  // Makes sure the device really got a new player id; with the old one the refusals below would
  // prove nothing.
  EXPECT_NE(phone.On([] { return services::AuthenticationManager::PlayerId(); }), mine);
  EXPECT_EQ(Refusal([&] { owner->SetPlayerName("Intruder"); }), kOtherAccount);
  EXPECT_EQ(FailureOf(phone.On([&] { return owner->SavePlayerDataAsync(); })), kOtherAccount);
  phone.Frames(10);
  EXPECT_EQ(Saves(), 0u);
  EXPECT_EQ(Stored(), "(none)");
}

// Starts from 10 coins, 1 ticket and 3 claims, with the next claim due exactly at the clock's
// present second.
class ClaimTest : public ProfileTest {
 protected:
  static constexpr std::int64_t kNow = 1'800'000'000;
  void SetUp() override {
    // The clock is set before the load so that no step runs on another time.
    phone.party().wallClock()->SetUnixSeconds(kNow);
    Loaded({{kWallet, R"({"PlayerCoins":10,"PlayerTickets":1,"DailyRewards":{"TotalClaims":3,)"
                      R"("NextAvailableUnixSeconds":1800000000}})"}});
  }
  // The expected argument is the claim count the caller last saw; the owner compares it with its
  // own to tell a new claim from a repeat.
  std::string Claim(std::int64_t expected, std::int32_t coins, std::int32_t tickets) {
    auto task = phone.On([&] { return owner->ClaimDailyRewardAsync(expected, coins, tickets); });
    EXPECT_TRUE(phone.Settle(task));
    return task.IsCompletedSuccessfully() ? "ok" : task.ErrorMessage();
  }
};

TEST_F(ClaimTest, ADueClaimGrantsOnceSavesAndRaisesCoinsThenTickets) {
  EXPECT_EQ(Claim(3, 25, 2), "ok");
  EXPECT_EQ(events, (std::vector<std::string>{"coins 35", "tickets 3"}));
  auto progress = phone.On([&] { return owner->GetDailyRewardProgress(); });
  // The next moment is counted from the clock at the time of the claim: kNow plus 86400 seconds.
  EXPECT_EQ(progress, (DailyRewardProgress{4, kNow + 86400}));
  EXPECT_EQ(nlohmann::json::parse(Stored())["DailyRewards"]["NextAvailableUnixSeconds"], kNow + 86400);

  // The same claim after a failed save grants nothing twice and only saves again.
  phone.party().wallClock()->SetUnixSeconds(kNow + 86400);
  phone.cloudHooks().FailNext("Save", 1);
  // The grant is applied first (35 + 25 = 60, count 5) and only its save fails, so the caller
  // hears an error for a reward that is already held.
  EXPECT_EQ(Claim(4, 25, 2), "Could not reach the cloud save service.");
  EXPECT_EQ(owner->PlayerCoins(), 60) << "the grant stays applied in memory";
  // The caller still says 4 while the count is 5. One behind is taken as a repeat of the last
  // claim, so it only saves; granting again would give 85.
  EXPECT_EQ(Claim(4, 25, 2), "ok");
  EXPECT_EQ(owner->PlayerCoins(), 60);
  EXPECT_EQ(nlohmann::json::parse(Stored())["DailyRewards"]["TotalClaims"], 5);
}

TEST_F(ClaimTest, RefusedClaimsChangeNothing) {
  // A claim stores now + 86400, so this is the latest clock reading whose result still fits the
  // last accepted second.
  const std::int64_t lastGoodNow = DailyRewardProgress::kLastUnixSecond - 86400;
  // Each amount must be valid by itself, so 5 tickets do not make up for -1 coins. An expected 1
  // against a count of 3 is two behind, too old to be a repeat. Unlike Add100Coins, 10 coins plus
  // the 32-bit maximum fails instead of saturating, so a reward is not cut short while its claim
  // is used up.
  const struct {
    const char* why;
    std::int64_t now, expected;
    std::int32_t coins, tickets;
    const char* failure;
  } cases[] = {
      {"nothing to grant", kNow, 3, 0, 0, "Invalid daily reward."},
      {"negative", kNow, 3, -1, 5, "Invalid daily reward."},
      {"count out of range", kNow, std::numeric_limits<std::int64_t>::max(), 1, 0, "Invalid daily reward."},
      {"not due", kNow - 1, 3, 1, 0, "The next daily reward is not ready yet."},
      {"count two behind", kNow, 1, 1, 0, "Daily reward progress changed; reload the reward screen."},
      {"coins overflow", kNow, 3, std::numeric_limits<std::int32_t>::max(), 0,
       "Arithmetic operation resulted in an overflow."},
      // A clock this late would store a moment no later load accepts.
      {"clock past the last storable moment", lastGoodNow + 1, 3, 1, 0,
       "Arithmetic operation resulted in an overflow."},
  };
  for (const auto& c : cases) {
    phone.party().wallClock()->SetUnixSeconds(c.now);
    EXPECT_EQ(Claim(c.expected, c.coins, c.tickets), c.failure) << c.why;
    EXPECT_EQ(owner->PlayerCoins(), 10) << c.why;
    // The count is checked with the coins to show that a claim failing halfway leaves no part
    // behind.
    EXPECT_EQ(phone.On([&] { return owner->GetDailyRewardProgress(); }).TotalClaims, 3) << c.why;
  }
  EXPECT_EQ(Saves(), 0u);
  phone.party().wallClock()->SetUnixSeconds(lastGoodNow);
  // The boundary second itself is accepted, and the earlier refusals did not use up the claim.
  EXPECT_EQ(Claim(3, 1, 0), "ok");
}

TEST(PlayerName, SanitizingTrimsAndCutsToTwentyUnitsWithoutSplittingAPair) {
  const std::string smile = "\xF0\x9F\x98\x80";  // one character, two UTF-16 units
  // Length is counted in UTF-16 units. With 19 letters the smile would need units 20 and 21, so it
  // is dropped whole and 19 remain; with 18 letters it ends exactly at 20 and stays. Names that
  // are blank after trimming become "Player".
  const struct {
    std::string in, out;
  } cases[] = {
      {"  Ann  ", "Ann"},
      {" \t ", "Player"},
      {"", "Player"},
      {std::string(25, 'a'), std::string(20, 'a')},
      {std::string(19, 'a') + smile + "b", std::string(19, 'a')},
      {std::string(18, 'a') + smile + "b", std::string(18, 'a') + smile},
  };
  for (const auto& c : cases) {
    std::string out = PlayerDataManager::SanitizePlayerName(std::string_view(c.in));
    EXPECT_EQ(out, c.out) << c.in;
    // Half of a pair has no valid UTF-8 form, so this also catches a cut inside the character.
    EXPECT_TRUE(engine::text::IsValidUtf8(out)) << c.in;
  }
}

}  // namespace
}  // namespace hummbox::profile
