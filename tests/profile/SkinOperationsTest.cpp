// The profile's skin operations on a loaded profile over the in-process backend: what each
// answers, what it charges, stores, saves and raises, for owned, unowned, unaffordable, blank
// and padded ids; and the refusal before loading.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/Exceptions.h"
#include "profile/PlayerDataManager.h"
#include "tests/support/OnlinePhone.h"

namespace hummbox::profile {
namespace {

using testing::OnlinePhone;

// Record name in the cloud store. The table test seeds it before the manager is added and reads it
// back after a save, so it has to be the name the manager itself loads and saves under; otherwise
// the seeded 50 coins and two skins would not show up.
constexpr const char* kWallet = "PlayerWalletV1";

// Runs one operation per row, each on a phone of its own, so no row sees the coins or skins left
// by another. The starting point is always 50 coins, Pabu and Man2 owned, Man2 selected.
TEST(SkinOperations, EachAnswersChargesSavesAndRaisesAsItShould) {
  enum class Op { Purchase, Add, Select };
  struct Case {
    const char* why;
    Op op;
    const char* id;
    std::int32_t price;
    bool answer;
    std::int32_t coins;              // afterwards (from 50)
    std::vector<std::string> owned;  // afterwards (from Pabu, Man2)
    const char* selected;            // afterwards (from Man2)
    // Save calls made by the operation alone. A refusal, or a call that changes nothing, expects
    // 0: it must not reach the backend.
    std::size_t saves;
    // In the order raised: for a purchase the coins come first, then the skin. The added event
    // carries the id as the caller passed it, so " Woman2 " is stored trimmed but announced with
    // its spaces.
    std::vector<std::string> events;
  } cases[] = {
      {"buy an unowned skin",
       Op::Purchase,
       "Woman2",
       30,
       true,
       20,
       {"Pabu", "Man2", "Woman2"},
       "Man2",
       1,
       {"coins 20", "added Woman2"}},
      {"buy for exactly the coins",
       Op::Purchase,
       "Woman2",
       50,
       true,
       0,
       {"Pabu", "Man2", "Woman2"},
       "Man2",
       1,
       {"coins 0", "added Woman2"}},
      {"buy an owned skin", Op::Purchase, "Man2", 30, true, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
      {"not enough coins", Op::Purchase, "Woman2", 51, false, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
      {"negative price", Op::Purchase, "Woman2", -1, false, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
      {"blank id", Op::Purchase, "  ", 0, false, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
      {"padded id of an owned skin: never charged again",
       Op::Purchase,
       " Man2 ",
       30,
       true,
       50,
       {"Pabu", "Man2"},
       "Man2",
       0,
       {}},
      {"padded id stored trimmed",
       Op::Purchase,
       " Woman2 ",
       10,
       true,
       40,
       {"Pabu", "Man2", "Woman2"},
       "Man2",
       1,
       {"coins 40", "added  Woman2 "}},
      {"free grant", Op::Add, "WoPabu", 0, true, 50, {"Pabu", "Man2", "WoPabu"}, "Man2", 1, {"added WoPabu"}},
      {"free grant of an owned skin", Op::Add, "Pabu", 0, false, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
      {"free grant, padded owned id", Op::Add, "Pabu ", 0, false, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
      {"select an owned skin", Op::Select, "Pabu", 0, true, 50, {"Pabu", "Man2"}, "Pabu", 1, {"selected Pabu"}},
      {"select the selected skin", Op::Select, "Man2", 0, true, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
      {"select an unowned or unknown skin", Op::Select, "Dragon", 0, false, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
      {"select with the wrong case", Op::Select, "pabu", 0, false, 50, {"Pabu", "Man2"}, "Man2", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    OnlinePhone phone;
    phone.online().cloud.Seed(kWallet, R"({"PlayerCoins":50,"OwnedSkins":["Pabu","Man2"],"SelectedSkin":"Man2"})");
    auto* p = phone.Add<PlayerDataManager>("PlayerDataManager");
    // Waits for a clean profile as well as a ready one, so that a save still pending from loading
    // cannot be counted as the operation's.
    ASSERT_TRUE(phone.Run([&] { return p->IsReady() && !p->HasUnsavedChanges(); }));
    // Drops the calls made while loading; the Save count below then starts from zero.
    phone.cloudHooks().ClearCalls();
    std::vector<std::string> events;
    // Subscribed only now, so nothing raised during loading is recorded. The three handlers share
    // one list, which is what lets the order between different events be compared.
    p->CoinsChanged.Subscribe([&](std::int32_t v) { events.push_back("coins " + std::to_string(v)); });
    p->OwnedSkinAdded.Subscribe([&](const std::string& id) { events.push_back("added " + id); });
    p->SelectedSkinChanged.Subscribe([&](const std::string& id) { events.push_back("selected " + id); });
    bool answer = phone.On([&] {
      switch (c.op) {
        case Op::Purchase:
          return p->TryPurchaseSkin(c.id, c.price);
        case Op::Add:
          return p->AddOwnedSkin(c.id);
        case Op::Select:
          return p->SetSelectedSkin(c.id);
      }
      // Not reached for the three operations above; it gives the lambda a value on the path after
      // the switch.
      return false;
    });
    EXPECT_EQ(answer, c.answer);
    // A save finishes some time after the operation has answered, so the store is read only once
    // nothing is unsaved. Rows that change nothing pass at once.
    ASSERT_TRUE(phone.Run([&] { return !p->HasUnsavedChanges(); }));
    EXPECT_EQ(p->PlayerCoins(), c.coins);
    EXPECT_EQ(p->OwnedSkinIds(), c.owned);
    EXPECT_EQ(p->SelectedSkinId(), c.selected);
    EXPECT_EQ(phone.cloudHooks().CountOf("Save"), c.saves);
    EXPECT_EQ(events, c.events);
    if (c.saves > 0) {
      // A missing record becomes an empty object, so the checks below fail with a readable
      // mismatch instead of reading an empty optional.
      nlohmann::json stored = nlohmann::json::parse(phone.online().cloud.StoredText(kWallet).value_or("{}"));
      EXPECT_EQ(stored["PlayerCoins"], c.coins) << "the charge and the skin travel in one record";
      // JSON arrays compare in order, so a new skin has to be stored after the ones already owned.
      EXPECT_EQ(stored["OwnedSkins"], nlohmann::json(c.owned));
    }
  }
}

TEST(SkinOperations, AnUnownedSelectionIsLoggedAndNothingChangesBeforeLoading) {
  OnlinePhone phone;
  // Set before the manager is added, so that its first load is the one caught.
  phone.cloudHooks().HoldNext("Load");
  auto* p = phone.Add<PlayerDataManager>("PlayerDataManager");
  // Once the request is held, the load has begun but cannot finish, which fixes the state the next
  // two checks need.
  ASSERT_TRUE(phone.Run([&] { return phone.cloudHooks().HeldCount() == 1; }));
  // Before loading, a question is answered with false, while a purchase throws, even at price 0.
  EXPECT_FALSE(p->IsSkinOwned("Pabu"));
  EXPECT_THROW(phone.On([&] { p->TryPurchaseSkin("Man2", 0); }), engine::InvalidOperationException);
  phone.cloudHooks().ReleaseHeld();
  // Nothing was seeded here, so this is the profile of a player without a stored record, who does
  // not own Woman2.
  ASSERT_TRUE(phone.Run([&] { return p->IsReady() && !p->HasUnsavedChanges(); }));
  EXPECT_FALSE(phone.On([&] { return p->SetSelectedSkin("Woman2"); }));
  EXPECT_TRUE(phone.dev().log().Contains("[PlayerDataManager] Cannot select unowned skin 'Woman2'."));
}

}  // namespace
}  // namespace hummbox::profile
