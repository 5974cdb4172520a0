// The wallet's screens of the main menu on a loaded profile over the in-process backend: the
// skin browser (browsing, buying, selecting, free grants, wearing in a match), the coins-to-
// tickets exchange, the store's glide to a section and the profile labels, clicked through the
// real pointer path where a player would click.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "match/ImitorPlayer.h"
#include "platform/anim/CharacterFigure.h"
#include "platform/ui/InputField.h"
#include "platform/ui/UiDriver.h"
#include "profile/PlayerDataManager.h"
#include "scenes/MainMenuScene.h"
#include "scenes/SkinCatalog.h"
#include "shell/BuyTicketsManager.h"
#include "shell/SkinSelectionUI.h"
#include "shell/StoreManager.h"
#include "tests/support/GameParty.h"
#include "tests/support/OnlinePhone.h"

namespace hummbox::scenes {
namespace {

using profile::PlayerDataManager;
using testing::OnlinePhone;

// Key of the wallet record in the cloud store. Seeding, reading back and picking the record out of
// a save's body all go through it, so it has to match the key the profile manager loads and saves
// under.
constexpr const char* kWallet = "PlayerWalletV1";

// Fixture of one phone with a loaded profile and the main menu on top of it. A test calls Open
// first: until then owner is null and the menu's objects, which the helpers look up by name or
// through Instance(), do not exist. The helpers reach the device through phone.On.
class WalletScreensTest : public ::testing::Test {
 protected:
  // A profile loaded from `wallet`, then the main menu.
  void Open(const std::string& wallet) {
    // The record has to be in the backend before the manager is added, since adding it is what
    // leads to the load.
    phone.online().cloud.Seed(kWallet, wallet);
    owner = phone.Add<PlayerDataManager>("PlayerDataManager");
    // Waiting for unsaved changes as well as readiness lets any write that the load itself causes
    // finish here, before the calls are cleared below. Otherwise it could turn up in a test's save
    // count.
    ASSERT_TRUE(phone.Run([&] { return owner->IsReady() && !owner->HasUnsavedChanges(); }));
    phone.On([&] {
      RegisterMainMenuScene(phone.dev());
      phone.dev().scenes().LoadSceneNow("MainMenu");
    });
    // Gives the menu's objects their first frames, so labels and buttons are set up before a test
    // reads them.
    phone.Frames(3);
    // From here Saves() counts only what the test itself causes.
    phone.cloudHooks().ClearCalls();
  }
  // A press the player makes: the button must take it, even one that hides or turns itself off.
  void Click(const char* name) {
    ui::ClickResult r = phone.On([&] { return driver.Click(name); });
    // ASSERT leaves only this helper, so after a refused click the failure is recorded and the
    // test body still goes on.
    ASSERT_EQ(r, ui::ClickResult::Clicked) << name << ": " << ui::ToString(r);
    phone.Frames(1);
  }
  // Takes the name of the object holding the text, not the text itself; the lookup is made afresh
  // on each call, so it gives what the screen shows now.
  std::string Shown(const char* name) {
    return phone.On([&] { return driver.Text(name); });
  }
  bool Visible(const char* name) {
    return phone.On([&] { return driver.IsVisible(name); });
  }
  bool Usable(const char* name) {
    return phone.On([&] { return driver.IsInteractable(name); });
  }
  // Dereferences the menu's instance, so it may be called only after Open has loaded the scene.
  shell::SkinSelectionUI& skins() {
    return *phone.On([] { return shell::SkinSelectionUI::Instance(); });
  }
  // Counts save attempts since the last ClearCalls, failed ones included: a save that fails once
  // and is then retried counts as 2.
  std::size_t Saves() { return phone.cloudHooks().CountOf("Save"); }
  // Reads what the backend holds, not what the manager has in memory, so call Settled first. With
  // nothing stored it parses an empty object, and a field comparison then fails instead of the
  // parse throwing.
  nlohmann::json Stored() { return nlohmann::json::parse(phone.online().cloud.StoredText(kWallet).value_or("{}")); }
  // True once the manager has nothing left to save and no cloud call is being held back. Reading
  // Stored() or Saves() earlier could catch a save still on its way.
  bool Settled() {
    return phone.Run([&] { return !owner->HasUnsavedChanges() && phone.cloudHooks().HeldCount() == 0; });
  }

  // Must stay declared before driver, which is built from this phone's device.
  OnlinePhone phone;
  PlayerDataManager* owner = nullptr;
  ui::UiDriver driver{phone.dev()};
};

// Skin browser ------------------------------------------------------------------------------------

TEST_F(WalletScreensTest, BrowsingWrapsAndEachSkinShowsItsStateAndItsOwnFigure) {
  // The list runs Man 1, Man 2, Woman 1, Woman 2, so the browser starts at the third entry. 150
  // coins cover Man 2 at 100 but not Woman 2 at 200, which gives one locked skin of each sort.
  Open(R"({"PlayerCoins":150,"OwnedSkins":["Pabu","WoPabu"],"SelectedSkin":"WoPabu"})");
  Click("SkinsButton");
  ASSERT_TRUE(skins().IsOpen());
  EXPECT_EQ(Shown("SkinName"), "Woman 1") << "opens on the selected skin";

  struct Row {
    const char* name;
    bool locked;
    const char* caption;  // "" when the price shows instead
    const char* price;
    // For a locked skin this means the coins cover its price; for an owned one, that it is not
    // already the selected skin.
    bool selectUsable;
  };
  // From the selected skin onwards, wrapping past the end.
  const Row rows[] = {
      {"Woman 1", false, "Selected", "", false}, {"Woman 2", true, "", "200", false},  // 150 coins do not cover it
      {"Man 1", false, "Select Skin", "", true}, {"Man 2", true, "", "100", true},
      {"Woman 1", false, "Selected", "", false},
  };
  std::vector<std::string> figures;
  // Five rows and five presses of Next: the walk goes Woman 1, Woman 2, Man 1, Man 2, Woman 1 and
  // leaves the browser on Woman 2.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Shown("SkinName"), row.name);
    EXPECT_EQ(Visible("SkinLocked"), row.locked);
    EXPECT_EQ(Visible("CoinIcon"), row.locked);
    EXPECT_EQ(Visible("SkinPrice"), row.locked);
    if (row.locked) EXPECT_EQ(Shown("SkinPrice"), row.price);
    EXPECT_EQ(Visible("SelectCaption"), !row.locked);
    if (!row.locked) EXPECT_EQ(Shown("SelectCaption"), row.caption);
    EXPECT_EQ(Usable("SelectSkinButton"), row.selectUsable);
    ASSERT_NE(skins().previewInstance(), nullptr);
    // Keeps the name rather than the object, because the preview does not outlive the browsing.
    figures.push_back(skins().previewInstance()->name());
    Click("NextSkinButton");
  }
  // The figures carry skin ids, not display names: WoPabu is the skin shown as Woman 1. A preview
  // left over from the previous skin would show up here as a repeated name.
  EXPECT_EQ(figures, (std::vector<std::string>{"WoPabu", "Woman2", "Pabu", "Man2", "WoPabu"}));
  // From Woman 2 back over Woman 1 and Man 2 to Man 1, the start of the list, so that the next
  // press has to wrap.
  for (int i = 0; i < 3; ++i) Click("PreviousSkinButton");
  EXPECT_EQ(Shown("SkinName"), "Man 1");
  Click("PreviousSkinButton");
  EXPECT_EQ(Shown("SkinName"), "Woman 2") << "previous wraps too";
  EXPECT_EQ(Saves(), 0u) << "browsing changes nothing";

  Click("SkinsPanelCloseButton");
  EXPECT_FALSE(skins().IsOpen());
  phone.Frames(1);
  EXPECT_EQ(skins().previewInstance(), nullptr);
}

// The record names no selected skin, so the browser opens on the free first one and a single Next
// reaches Man 2. The price is taken once: 130 - 100 = 30.
TEST_F(WalletScreensTest, BuyingASkinChargesOnceOwnsSelectsAndSavesOneRecord) {
  Open(R"({"PlayerCoins":130,"PlayerTickets":3})");
  Click("SkinsButton");
  Click("NextSkinButton");  // Man 2, 100 coins
  Click("SelectSkinButton");
  EXPECT_EQ(owner->PlayerCoins(), 30);
  EXPECT_TRUE(owner->IsSkinOwned("Man2"));
  EXPECT_EQ(owner->SelectedSkinId(), "Man2");
  EXPECT_EQ(Shown("SelectCaption"), "Selected");
  EXPECT_FALSE(Usable("SelectSkinButton"));
  ASSERT_TRUE(Settled());
  nlohmann::json stored = Stored();
  EXPECT_EQ(stored["PlayerCoins"], 30);
  // Array comparison is ordered: the free skin, granted although the seeded record lists none,
  // comes first and the bought one is appended.
  EXPECT_EQ(stored["OwnedSkins"], nlohmann::json::parse(R"(["Pabu","Man2"])"));
  EXPECT_EQ(stored["SelectedSkin"], "Man2");

  // Another priced skin the coins no longer cover: the button stays off; pressed anyway (as a
  // stale screen would), nothing is charged.
  Click("NextSkinButton");  // Woman 1, 100
  EXPECT_FALSE(Usable("SelectSkinButton"));
  // Calls the method directly, past the disabled button, to show that the purchase checks the
  // balance itself and does not rely on the button's state.
  phone.On([&] { skins().SelectOrPurchase(); });
  EXPECT_TRUE(phone.dev().log().Contains("[SkinSelectionUI] Not enough coins for 'Woman 1'."));
  EXPECT_EQ(owner->PlayerCoins(), 30);
  EXPECT_FALSE(owner->IsSkinOwned("WoPabu"));
  Click("SkinsPanelCloseButton");
  EXPECT_EQ(Shown("CoinsAmount"), "30") << "the main panel's balance shows the purchase";
}

// The coins match the price exactly, so the purchase leaves 0. The purchase stands in memory while
// its save fails, and the retry must send that same state.
TEST_F(WalletScreensTest, AFailedSaveOfAPurchaseIsRetriedWithoutChargingTwice) {
  Open(R"({"PlayerCoins":100})");
  // Armed after Open, so the failure hits the purchase's save and not one made while loading.
  phone.cloudHooks().FailNext("Save", 1);
  Click("SkinsButton");
  Click("NextSkinButton");
  Click("SelectSkinButton");
  // The second press must come after the failure has been noticed and before the retry succeeds;
  // the log line marks that moment.
  ASSERT_TRUE(
      phone.Run([&] { return phone.dev().log().ContainsPrefix("[PlayerDataManager] Cloud operation failed"); }));
  // The player presses again while the save is pending: owned already, nothing more is taken.
  phone.On([&] { skins().SelectOrPurchase(); });
  EXPECT_EQ(owner->PlayerCoins(), 0);
  ASSERT_TRUE(phone.Run([&] { return !owner->HasUnsavedChanges(); }, 10));
  nlohmann::json stored = Stored();
  EXPECT_EQ(stored["PlayerCoins"], 0);
  EXPECT_EQ(stored["OwnedSkins"], nlohmann::json::parse(R"(["Pabu","Man2"])"));
}

// Runs a hand-made list through the browser: a negative price, a price one coin above the balance,
// a free record, a selection the list lacks, then lists of one and of no records.
TEST_F(WalletScreensTest, EdgeRecordsOfADesignersList) {
  Open(R"({"PlayerCoins":29,"SelectedSkin":"Pabu"})");
  profile::SkinDatabase list;
  // The list holds shared pointers, so the definitions outlive this helper. The display name
  // differs from the id, which lets the checks tell which of the two is on screen.
  auto add = [&](const char* id, std::int32_t price, bool free) {
    auto def = std::make_shared<profile::SkinDefinition>();
    def->skinId = id;
    def->displayName = std::string("Name ") + id;
    def->price = price;
    def->unlockedByDefault = free;
    list.skins.push_back(def);
  };
  add("Cheap", -5, false);
  add("Thirty", 30, false);
  add("Gift", 50, true);
  phone.On([&] {
    // The menu has already run its first frames with its own list, so the grant of free skins that
    // happens there has to be asked for again once the list is swapped.
    skins().skinDatabase = &list;
    skins().EnsureDefaultSkinsOwned();
  });
  EXPECT_TRUE(owner->IsSkinOwned("Gift")) << "a free-by-default record is granted";
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Saves(), 1u);

  Click("SkinsButton");
  EXPECT_EQ(Shown("SkinName"), "Name Cheap") << "a selection not in the list opens on the first";
  // The price of -5 is shown as 0, and buying adds no coins.
  EXPECT_EQ(Shown("SkinPrice"), "0");
  Click("SelectSkinButton");
  EXPECT_TRUE(owner->IsSkinOwned("Cheap"));
  EXPECT_EQ(owner->PlayerCoins(), 29) << "a negative price is a free grant";

  Click("NextSkinButton");
  EXPECT_EQ(Shown("SkinPrice"), "30");
  EXPECT_FALSE(Usable("SelectSkinButton")) << "29 coins for 30";
  // Changing the balance does not by itself redraw the open browser; stepping away and back does.
  // 30 coins for a price of 30 is enough, and leaves 0.
  phone.On([&] { owner->SetPlayerCoins(30); });
  Click("PreviousSkinButton");
  Click("NextSkinButton");
  Click("SelectSkinButton");
  EXPECT_EQ(owner->PlayerCoins(), 0);
  EXPECT_EQ(owner->SelectedSkinId(), "Thirty");
  EXPECT_EQ(Shown("SelectCaption"), "Selected");

  // One record: nothing to browse to.
  list.skins.resize(1);
  // The list shrank behind the open panel, so it is closed and reopened to work out the browse
  // buttons again.
  Click("SkinsPanelCloseButton");
  Click("SkinsButton");
  EXPECT_FALSE(Usable("NextSkinButton"));
  EXPECT_FALSE(Usable("PreviousSkinButton"));

  // An empty list refuses to open and leaves the cameras as they are.
  list.skins.clear();
  // Closed first, so that the IsOpen check below tells about the refused opening and not about a
  // panel still up from before.
  Click("SkinsPanelCloseButton");
  Click("SkinsButton");
  EXPECT_TRUE(phone.dev().log().Contains("[SkinSelectionUI] Skin Database is empty."));
  EXPECT_FALSE(skins().IsOpen());
}

// Covers both orders of two independent events, the profile's load and the browser's first frame.
// Whichever comes second has to bring the grant.
TEST(SkinBrowser, FreeSkinsAreGrantedOnItsFirstFrameAndWhenTheProfileLoadsLater) {
  // A designer's list with a free skin beyond the one every profile holds.
  profile::SkinDatabase list;
  for (auto [id, free] : {std::pair{"Pabu", true}, std::pair{"Gift", true}, std::pair{"Paid", false}}) {
    auto def = std::make_shared<profile::SkinDefinition>();
    def->skinId = id;
    def->price = free ? 0 : 100;
    def->unlockedByDefault = free;
    list.skins.push_back(def);
  }
  for (bool loadedFirst : {true, false}) {
    SCOPED_TRACE(loadedFirst ? "profile loaded before the menu" : "profile loaded after the menu");
    OnlinePhone phone;
    phone.online().cloud.Seed(kWallet, R"({"OwnedSkins":["Pabu"],"SelectedSkin":"Pabu"})");
    // The hold must be in place before the manager is added, or its load could slip through.
    if (!loadedFirst) phone.cloudHooks().HoldNext("Load");
    auto* owner = phone.Add<PlayerDataManager>("PlayerDataManager");
    // In the late case the load has to be really under way and held before the menu opens, hence
    // the wait for one held call.
    ASSERT_TRUE(phone.Run([&] { return loadedFirst ? owner->IsReady() : phone.cloudHooks().HeldCount() == 1; }));
    phone.On([&] {
      RegisterMainMenuScene(phone.dev());
      phone.dev().scenes().LoadSceneNow("MainMenu");
      shell::SkinSelectionUI::Instance()->skinDatabase = &list;  // before its first frame
    });
    phone.Frames(3);
    // After three frames the gift is owned only if the profile was there; with the load still held
    // there is nothing to grant it to.
    EXPECT_EQ(owner->IsSkinOwned("Gift"), loadedFirst);
    if (!loadedFirst) {
      phone.cloudHooks().ReleaseHeld();
      ASSERT_TRUE(phone.Run([&] { return owner->IsReady(); }));
      // Nothing is called on the browser here: the profile becoming ready is enough to bring the
      // grant.
      EXPECT_TRUE(owner->IsSkinOwned("Gift"));
    }
    EXPECT_FALSE(owner->IsSkinOwned("Paid"));
  }
}

TEST(SkinCatalog, EverySkinHasALookOfItsOwnAndTheFreeOneIsTheFirst) {
  OnlinePhone phone;
  profile::SkinDatabase list;
  FillSkinCatalog(list, nullptr);
  ASSERT_EQ(list.Count(), 4);
  std::vector<std::vector<anim::Shape>> looks;
  phone.On([&] {
    for (const auto& def : list.Skins()) {
      // Each look is read from an instance of the skin's prefab on the device, as a figure in the
      // game would have it, and its shapes are copied into looks.
      engine::GameObject* g = phone.dev().Instantiate(*def->CharacterPrefab());
      looks.push_back(g->GetComponent<anim::CharacterFigure>()->Shapes());
    }
  });
  // Two looks are the same when their shapes agree in order by kind, color and size. Nothing else
  // is compared, so skins that differ only in some other property of a shape would fail the test.
  auto same = [](const std::vector<anim::Shape>& a, const std::vector<anim::Shape>& b) {
    // Has to come first: the loop below indexes both lists by the length of a.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i].kind != b[i].kind || !(a[i].color == b[i].color) || !(a[i].size == b[i].size)) return false;
    return true;
  };
  // Compares each pair once: four skins give six pairs.
  for (std::size_t i = 0; i < looks.size(); ++i)
    for (std::size_t j = i + 1; j < looks.size(); ++j) EXPECT_FALSE(same(looks[i], looks[j])) << i << " and " << j;
  for (const auto& def : list.Skins()) EXPECT_EQ(def->UnlockedByDefault(), def->SkinId() == "Pabu") << def->SkinId();
}

// The browser's wear step in a running game: this device's own player puts the skin on, on
// every device; the others' players are left alone.
TEST(SkinBrowserInAMatch, SelectingWearsTheSkinOnThisDevicesOwnPlayerEverywhere) {
  // In player(device, index) the first number says whose copy is read and the second which player
  // it is, so player(0, 1) is the second player as the first device sees it.
  testing::GameParty p{2};
  p.LoadProfile(1, {.PlayerCoins = 100});
  ASSERT_TRUE(p.StartWithPlayers());
  shell::SkinSelectionUI* browser = p.On(1, [&] {
    auto* ui = p.dev(1).CreateObject("Browser")->AddComponent<shell::SkinSelectionUI>();
    // Uses the list the player itself holds, so the skin bought is one the player can find when
    // told to wear it.
    ui->skinDatabase = p.player(1, 1)->skinDatabase;
    return ui;
  });
  p.Frames(2);
  p.On(1, [&] {
    // Sets the position directly, since this browser is created bare in the game scene and has no
    // menu buttons to press.
    browser->currentIndex = 1;  // Man 2
    browser->SelectOrPurchase();
  });
  // Waits for both copies: the change is made on device 1 and has to travel to device 0.
  ASSERT_TRUE(p.Run([&] { return p.player(0, 1)->SkinId() == "Man2" && p.player(1, 1)->SkinId() == "Man2"; }));
  EXPECT_EQ(p.player(1, 0)->SkinId(), "Pabu");
  EXPECT_EQ(p.profile(1).PlayerCoins(), 0);
}

// Exchange ----------------------------------------------------------------------------------------

TEST_F(WalletScreensTest, EachCardIsBuyableExactlyWhenTheCoinsCoverItsPrice) {
  // The balances sit at the edges: 17 and 18 lie on either side of the third card's price, and 36
  // is exactly the fourth's.
  struct Case {
    int coins;
    bool usable[4];
  } cases[] = {{4, {false, false, false, false}},
               {17, {true, true, false, false}},
               {18, {true, true, true, false}},
               {36, {true, true, true, true}}};
  Open(R"({"PlayerCoins":0})");
  Click("BuyTicketsButton");
  for (const Case& c : cases) {
    // The new balance alone does not refresh the confirm button; the card click that follows does,
    // so the check comes after it.
    phone.On([&] { owner->SetPlayerCoins(c.coins); });
    for (int card = 0; card < 4; ++card) {
      // The temporary string lives until the end of the whole statement, so its c_str() stays
      // valid throughout Click.
      Click(("TicketCard" + std::to_string(card)).c_str());
      EXPECT_EQ(Usable("BuyTicketsConfirmButton"), c.usable[card]) << c.coins << " coins, card " << card;
    }
  }
}

// The fourth card costs 36 coins and gives 8 tickets: 40 - 36 = 4 and 2 + 8 = 10.
TEST_F(WalletScreensTest, AnExchangeTradesAsOneChangeRaisesCoinsThenTicketsAndSavesOnce) {
  Open(R"({"PlayerCoins":40,"PlayerTickets":2})");
  std::vector<std::string> events;
  // Subscribed after Open, so the list holds only the exchange's events. Comparing the whole list
  // below checks their order and that each is raised once.
  owner->CoinsChanged.Subscribe([&](std::int32_t v) { events.push_back("coins " + std::to_string(v)); });
  owner->TicketsChanged.Subscribe([&](std::int32_t v) { events.push_back("tickets " + std::to_string(v)); });
  Click("BuyTicketsButton");
  Click("TicketCard3");
  Click("BuyTicketsConfirmButton");
  EXPECT_EQ(events, (std::vector<std::string>{"coins 4", "tickets 10"}));
  EXPECT_FALSE(Usable("BuyTicketsConfirmButton"));
  EXPECT_EQ(Shown("CoinsAmount"), "4");
  EXPECT_EQ(Shown("TicketsAmount"), "10");
  ASSERT_TRUE(Settled());
  EXPECT_EQ(Saves(), 1u) << "one change, one save";
  EXPECT_EQ(Stored()["PlayerCoins"], 4);
  EXPECT_EQ(Stored()["PlayerTickets"], 10);
}

// The button was enabled at 40 coins for a price of 36 and stays so at 10, so the exchange has to
// check the balance again when pressed.
TEST_F(WalletScreensTest, APressAfterTheCoinsDroppedElsewhereTradesNothing) {
  Open(R"({"PlayerCoins":40,"PlayerTickets":2})");
  Click("BuyTicketsButton");
  Click("TicketCard3");
  ASSERT_TRUE(Usable("BuyTicketsConfirmButton"));
  // Spent on another screen while this one stays up: its button is not refreshed by that.
  phone.On([&] { owner->SetPlayerCoins(10); });
  ASSERT_TRUE(Usable("BuyTicketsConfirmButton"));
  // Setting the coins causes a save of its own. It is waited for and cleared away, so that the
  // count at the end belongs to the press alone.
  ASSERT_TRUE(Settled());
  phone.cloudHooks().ClearCalls();
  Click("BuyTicketsConfirmButton");
  EXPECT_EQ(owner->PlayerCoins(), 10);
  EXPECT_EQ(owner->PlayerTickets(), 2);
  EXPECT_FALSE(Usable("BuyTicketsConfirmButton")) << "refreshed by the refused press";
  // Gives a wrongly started save time to show up before the count is checked.
  phone.Frames(3);
  EXPECT_EQ(Saves(), 0u);
}

TEST_F(WalletScreensTest, AFailedExchangeSaveNeverStoresCoinsWithoutTheirTickets) {
  // Two more tickets bring the balance to 2147483647, the largest 32-bit value, and the price
  // takes all 10 coins.
  Open(R"({"PlayerCoins":10,"PlayerTickets":2147483645})");
  phone.cloudHooks().FailNext("Save", 1);
  Click("BuyTicketsButton");
  Click("TicketCard1");  // 10 coins, 2 tickets
  Click("BuyTicketsConfirmButton");
  ASSERT_TRUE(phone.Run([&] { return !owner->HasUnsavedChanges(); }, 10));
  EXPECT_EQ(Saves(), 2u) << "the failed save and its retry";
  // Looks at each body sent, the failed one too. Coins and tickets must change together in every
  // one, because any of them might be the record that stays in the backend.
  for (const std::string& body : phone.cloudHooks().BodiesOf("Save")) {
    nlohmann::json record = nlohmann::json::parse(body)[kWallet];
    EXPECT_EQ(record["PlayerCoins"], 0);
    EXPECT_EQ(record["PlayerTickets"], 2147483647) << "saturated, never wrapped";
  }
}

// The refused cases run first and must leave all 5 coins, or the last case, which costs exactly 5,
// could not succeed.
TEST(Exchange, RefusalsChangeNothingAndALargeBalanceSaturates) {
  OnlinePhone phone;
  phone.online().cloud.Seed(kWallet, R"({"PlayerCoins":5,"PlayerTickets":2147483647})");
  auto* owner = phone.Add<PlayerDataManager>("PlayerDataManager");
  EXPECT_THROW(phone.On([&] { owner->TryExchangeCoinsForTickets(5, 1); }), engine::InvalidOperationException)
      << "before the load";
  ASSERT_TRUE(phone.Run([&] { return owner->IsReady() && !owner->HasUnsavedChanges(); }));
  struct Case {
    std::int32_t price, tickets;
    bool ok;
  } cases[] = {{6, 1, false}, {-1, 1, false}, {5, -1, false}, {5, 1, true}};
  for (const Case& c : cases)
    EXPECT_EQ(phone.On([&] { return owner->TryExchangeCoinsForTickets(c.price, c.tickets); }), c.ok) << c.price;
  EXPECT_EQ(owner->PlayerCoins(), 0);
  // One more ticket on a full balance: the exchange goes through, the coins are spent and the
  // count stays at the maximum.
  EXPECT_EQ(owner->PlayerTickets(), 2147483647);
}

// Store and labels --------------------------------------------------------------------------------

TEST_F(WalletScreensTest, ThePlusButtonsOpenTheStoreAndGlideToTheirSection) {
  Open(R"({"PlayerCoins":3})");
  Click("TicketsAddButton");
  EXPECT_TRUE(Visible("StorePanel"));
  EXPECT_TRUE(Visible("StoreTicketsFocus"));
  EXPECT_FALSE(Visible("StoreCoinsFocus"));
  auto* store = phone.On([] { return shell::StoreManager::Instance(); });
  ASSERT_NE(store, nullptr);
  // Lets the glide run to its end before the position is read.
  phone.party().StepSeconds(0.6);
  // The tickets section lies at the far end of the scroll range, where the normalized position is
  // 1.
  EXPECT_FLOAT_EQ(store->m_ScrollRect->horizontalNormalizedPosition(), 1);
  Click("StoreCoinsTab");
  phone.party().StepSeconds(0.6);
  // The coins section's left edge, 20 units into the content, at the viewport's left edge.
  EXPECT_NEAR(store->m_ScrollRect->horizontalNormalizedPosition(), 20.0 / 840, 1e-4);
  EXPECT_TRUE(Visible("StoreCoinsFocus"));
  EXPECT_FALSE(Visible("StoreTicketsFocus"));
}

TEST_F(WalletScreensTest, TheLabelsShowTheProfileAndFollowEveryBalanceChange) {
  Open(R"({"PlayerName":"Ann","PlayerCoins":7,"PlayerTickets":1})");
  EXPECT_EQ(Shown("PlayerNameText"), "Ann");
  EXPECT_EQ(Shown("CoinsAmount"), "7");
  EXPECT_EQ(Shown("TicketsAmount"), "1");
  phone.On([&] {
    // The sum, 7 + 2147483647, does not fit 32 bits, so it is made in 64 bits and the setter cuts
    // it down to 2147483647. Adding in 32 bits would overflow before the setter saw the value.
    owner->SetPlayerCoins(std::int64_t{owner->PlayerCoins()} + 2147483647);  // a final board's credit
    owner->TrySpendTickets(1);
  });
  EXPECT_EQ(Shown("CoinsAmount"), "2147483647");
  EXPECT_EQ(Shown("TicketsAmount"), "0");
  // The only ticket is already spent, so this one is refused with a log line.
  phone.On([&] { owner->TrySpendTickets(1); });
  EXPECT_TRUE(phone.dev().log().Contains("[PlayerDataUIManager] Not enough tickets to play."));

  // The player clears the field, then types.
  auto retype = [&](const char* text) {
    return phone.On([&] {
      phone.dev().FindObjectByName("PlayerNameField")->GetComponent<ui::InputField>()->SetText("");
      return driver.Type("PlayerNameField", text);
    });
  };
  ASSERT_TRUE(retype("   A very long name that goes on and on"));
  phone.Frames(1);
  // The leading spaces go first and the rest is cut to 20 characters. Cutting first would have
  // left only 17 letters and spaces of the name.
  EXPECT_EQ(Shown("PlayerNameText"), "A very long name tha");
  EXPECT_EQ(owner->PlayerName(), "A very long name tha");
  ASSERT_TRUE(retype("    "));
  // Nothing is left of a name made of spaces, so the default name takes its place.
  EXPECT_EQ(Shown("PlayerNameText"), "Player");
}

// The load is held and never released here, so the profile stays unready to the end of the test.
TEST(ProfileLabels, BeforeTheProfileLoadsTheBalancesWaitAndTheNameCannotBeEdited) {
  OnlinePhone phone;
  phone.cloudHooks().HoldNext("Load");
  auto* owner = phone.Add<PlayerDataManager>("PlayerDataManager");
  phone.On([&] {
    RegisterMainMenuScene(phone.dev());
    phone.dev().scenes().LoadSceneNow("MainMenu");
  });
  phone.Frames(3);
  ui::UiDriver driver{phone.dev()};
  EXPECT_FALSE(owner->IsReady());
  // A placeholder rather than 0, which would read as a real balance.
  EXPECT_EQ(phone.On([&] { return driver.Text("CoinsAmount"); }), "...");
  EXPECT_EQ(phone.On([&] { return driver.Text("TicketsAmount"); }), "...");
  EXPECT_FALSE(phone.On([&] { return driver.IsInteractable("PlayerNameField"); }));
}

}  // namespace
}  // namespace hummbox::scenes
