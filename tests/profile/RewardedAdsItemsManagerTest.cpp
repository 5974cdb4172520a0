// The rewarded items on the ads stand-in: the set-up check, a grant and its cool-down (kept in the
// preferences store across a restart), the active item's effect on the others, every way an
// advertisement can fail to play (each frees the item with no reward), stored values that do not
// read as numbers, a failing analytics sink, and free tickets through the profile, once each also
// when the save's answer is lost, with the clock set either way.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/ads/AdsSdk.h"
#include "platform/analytics/Analytics.h"
#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "platform/settings/ServiceSettings.h"
#include "profile/PlayerDataManager.h"
#include "profile/RewardedAdsItemsManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"
#include "tests/support/OnlinePhone.h"

namespace hummbox::profile {
namespace {

using ads::AdFormat;
using Kind = ads::DisplayScript::Kind;

struct ItemSpec {
  std::string saveId;
  float cooldownSeconds = 60;
  bool withObject = true;
  bool withButton = true;
};

// One device with an advertising front (optional) and a list of items; grants are counted per item.
class Phone {
 public:
  Phone(engine::Party& party, const std::filesystem::path& folder, bool front = true) {
    engine::DeviceConfig config = party.Config("phone");
    config.dataFolder = folder;
    dev = &party.AddDevice(config);
    engine::DeviceScope scope(*dev);
    settings::ServiceSettings::Of(*dev).Override(
        "ads",
        {{"interstitialUnitId", "int"}, {"rewardedUnitId", "rew"}, {"loadSeconds", 0.2}, {"countdownSeconds", 2}});
    if (!front) return;
    engine::GameObject* g = dev->CreateObject("AdsManager");
    g->AddComponent<services::InterstitialAds>()->adUnitId = "int";
    g->AddComponent<services::RewardedAds>()->adUnitId = "rew";
    g->AddComponent<services::AdsManager>();
  }
  RewardedAdsItemsManager& Build(const std::vector<ItemSpec>& specs) {
    engine::DeviceScope scope(*dev);
    grants.assign(specs.size(), 0);
    dev->BeginConstruction();
    engine::GameObject* root = dev->CreateObject("Items");
    manager = root->AddComponent<RewardedAdsItemsManager>();
    for (std::size_t i = 0; i < specs.size(); ++i) {
      RewardedAdItem item;
      item.saveId = specs[i].saveId;
      item.cooldownSeconds = specs[i].cooldownSeconds;
      engine::GameObject* object = dev->CreateObject("Item" + std::to_string(i), root);
      if (specs[i].withObject) item.itemObject = object;
      if (specs[i].withButton) item.itemButton = object->AddComponent<ui::Button>();
      item.onRewardGranted.AddListener([this, i] { ++grants[i]; });
      manager->rewardedAdItems.push_back(std::move(item));
    }
    dev->EndConstruction();
    return *manager;
  }
  RewardedAdItem& item(std::size_t i) { return manager->rewardedAdItems[i]; }
  bool Shown(std::size_t i) { return dev->FindObjectByName("Item" + std::to_string(i))->activeSelf(); }
  bool Pressable(std::size_t i) { return item(i).itemButton->interactable(); }
  void Press(std::size_t i) {
    engine::DeviceScope scope(*dev);
    manager->OnItemClicked(item(i));
  }
  // A press of the item's button (false when it is off).
  bool Click(std::size_t i) {
    engine::DeviceScope scope(*dev);
    return item(i).itemButton->Press();
  }
  ads::AdsSdk& sdk() { return ads::AdsSdk::Of(*dev); }
  std::string Stored(const std::string& saveId) { return dev->prefs().GetString("RewardedAdItem_" + saveId, "(none)"); }
  float Scale() { return dev->time().timeScale(); }

  engine::Device* dev = nullptr;
  RewardedAdsItemsManager* manager = nullptr;
  std::vector<int> grants;
};

class RewardedItemsTest : public ::testing::Test {
 protected:
  // A device with a front whose rewarded advertisement has loaded.
  Phone& Ready(const std::vector<ItemSpec>& specs) {
    phone = std::make_unique<Phone>(party, folder.path());
    phone->Build(specs);
    party.StepSeconds(1);
    EXPECT_TRUE(party.RunUntil([&] { return phone->sdk().rewarded().IsReady("rew"); }, 2));
    return *phone;
  }

  engine::Party party{0.1};
  engine::TempFolder folder{"rewarded-items"};
  std::unique_ptr<Phone> phone;
};

TEST_F(RewardedItemsTest, AnItemListMissingAPartOrRepeatingAKeyIsRefusedWhole) {
  struct Case {
    const char* name;
    std::vector<ItemSpec> items;
    bool accepted;
  };
  const Case cases[] = {
      {"two good items", {{"a"}, {"b"}}, true},
      {"keys differing in case", {{"a"}, {"A"}}, true},
      {"no items", {}, true},
      {"an item without its object", {{"a"}, {"b", 60, false}}, false},
      {"an item without its button", {{"a", 60, true, false}, {"b"}}, false},
      {"an empty key", {{"a"}, {""}}, false},
      {"a blank key", {{" \t"}}, false},
      {"a repeated key", {{"a"}, {"b"}, {"a"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Phone p(party, folder.path(), false);
    p.dev->prefs().SetString("RewardedAdItem_a", "999999999999999999");  // cooling down if read
    RewardedAdsItemsManager& m = p.Build(c.items);
    party.StepFrame();
    EXPECT_EQ(m.enabled(), c.accepted);
    EXPECT_EQ(p.dev->log().Count(std::string("RewardedAdsItemsManager (Items): ") +
                                 RewardedAdsItemsManager::kInvalidItemsLine),
              c.accepted ? 0u : 1u);
    for (std::size_t i = 0; i < c.items.size(); ++i) {
      if (ui::Button* b = p.item(i).itemButton.Get()) {
        EXPECT_EQ(b->onClick.ListenerCount(), c.accepted ? 1u : 0u);
      }
      // Refused: the scene's state stays as it was built.
      if (!c.accepted) {
        EXPECT_TRUE(p.Shown(i));
      }
    }
    if (c.accepted && !c.items.empty()) {
      EXPECT_FALSE(p.Shown(0));  // "a" is cooling down
    }
    party.RemoveDevice(*p.dev);
  }
}

TEST_F(RewardedItemsTest, AGrantStartsTheCooldownWhichOutlivesARestart) {
  struct Case {
    float cooldownSeconds;
    bool hiddenAfterGrant;
  };
  const Case cases[] = {{60, true}, {0, false}, {-5, false}};
  std::vector<ItemSpec> specs;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    specs.push_back({"item" + std::to_string(i), cases[i].cooldownSeconds});
  Phone& p = Ready(specs);
  const std::int64_t before = p.dev->wallClock().UtcTicks();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(party.RunUntil([&] { return p.sdk().rewarded().IsReady("rew"); }, 2));
    p.sdk().QueueDisplay(AdFormat::Rewarded, {Kind::Watch});
    ASSERT_TRUE(p.Click(i));
    party.StepSeconds(3);
    EXPECT_EQ(p.grants[i], 1);
    EXPECT_EQ(p.Shown(i), !cases[i].hiddenAfterGrant);
    EXPECT_EQ(p.Scale(), 1);
    // Saved at once, as decimal UTC ticks.
    engine::Preferences reread(p.dev->prefs().file(), p.dev->log());
    std::int64_t stored =
        RewardedAdsItemsManager::ParseTicks(reread.GetString("RewardedAdItem_item" + std::to_string(i)));
    EXPECT_GE(stored, before);
    EXPECT_EQ(stored, p.item(i).cooldownEndUtcTicks);
  }
  EXPECT_NEAR(p.manager->GetRemainingSeconds(p.item(0)), 54, 1.5);
  EXPECT_EQ(p.manager->GetRemainingSeconds(p.item(1)), 0);

  // The app restarts on the same data folder: the 60-second item is still cooling down.
  party.RemoveDevice(*p.dev);
  Phone again(party, folder.path());
  again.Build(specs);
  party.StepFrame();
  EXPECT_FALSE(again.Shown(0));
  EXPECT_TRUE(again.Shown(1));
  EXPECT_TRUE(again.Shown(2));
  ASSERT_TRUE(party.RunUntil([&] { return again.Shown(0); }, 60));
  EXPECT_NEAR(static_cast<double>(again.dev->wallClock().UtcTicks() - again.item(0).cooldownEndUtcTicks) / 1e7, 0, 0.2);
}

TEST_F(RewardedItemsTest, WhileAnAdRunsItsItemIsHiddenAndNoOtherItemCanStartOne) {
  Phone& p = Ready({{"a"}, {"b"}});
  EXPECT_TRUE(p.Pressable(0) && p.Pressable(1));
  ASSERT_TRUE(p.Click(0));  // the ad stays open until closed
  party.StepFrame();
  EXPECT_EQ(p.manager->activeItem(), &p.item(0));
  EXPECT_FALSE(p.Shown(0));
  EXPECT_TRUE(p.Shown(1));
  EXPECT_FALSE(p.Pressable(1));
  EXPECT_EQ(p.Scale(), 0);
  p.Press(1);  // a click that slips through is ignored
  EXPECT_EQ(p.manager->activeItem(), &p.item(0));

  // Closed early: the reward is granted all the same, once.
  ASSERT_TRUE(p.sdk().CloseAd());
  party.StepFrames(3);
  EXPECT_EQ(p.grants, (std::vector<int>{1, 0}));
  EXPECT_EQ(p.manager->activeItem(), nullptr);
  EXPECT_FALSE(p.Shown(0));
  EXPECT_TRUE(p.Pressable(1));
  EXPECT_EQ(p.Scale(), 1);
  EXPECT_TRUE(p.dev->log().Contains(RewardedAdsItemsManager::kCompletedLine));
  std::vector<analytics::Event> events = analytics::Analytics::Of(*p.dev).ReadEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "rewarded_ad_show");
  EXPECT_EQ(events[0].params["placement"], "main_menu_scene");
  p.Press(0);  // cooling down
  EXPECT_EQ(p.manager->activeItem(), nullptr);
}

TEST_F(RewardedItemsTest, AnAdThatCannotPlayFreesTheItemWithoutAReward) {
  struct Case {
    const char* name;
    bool front;
    bool loaded;
    bool displayFails;
    bool warned;
    float scale;  // the time scale after: the game was at 0.5
  };
  const Case cases[] = {
      {"no front", false, false, false, true, 1},
      {"nothing loaded", true, false, false, false, 0.5f},
      {"display fails", true, true, true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Phone p(party, folder.path(), c.front);
    if (c.front && !c.loaded) p.sdk().QueueLoad(AdFormat::Rewarded, {false, ads::ErrorCode::NoFill});
    p.Build({{"a"}, {"b"}});
    party.StepSeconds(1);
    if (c.displayFails) p.sdk().QueueDisplay(AdFormat::Rewarded, {Kind::Fail});
    p.dev->time().SetTimeScale(0.5f);
    ASSERT_TRUE(p.Click(0));
    party.StepFrames(3);
    EXPECT_EQ(p.manager->activeItem(), nullptr);
    EXPECT_TRUE(p.Shown(0));
    EXPECT_TRUE(p.Pressable(0) && p.Pressable(1));
    EXPECT_EQ(p.grants, (std::vector<int>{0, 0}));
    EXPECT_EQ(p.Stored("a"), "(none)");
    EXPECT_EQ(p.dev->log().Count(RewardedAdsItemsManager::kNoFrontLine), c.warned ? 1u : 0u);
    EXPECT_EQ(p.Scale(), c.scale);
    party.RemoveDevice(*p.dev);
  }
}

TEST_F(RewardedItemsTest, AStoredValueThatIsNotANumberCountsAsNoCooldown) {
  struct Case {
    const char* text;
    std::int64_t ticks;
  };
  const Case cases[] = {
      {"0", 0},
      {"638000000000000000", 638000000000000000},
      {" 42 ", 42},
      {"+7", 7},
      {"-3", -3},
      {"", 0},
      {"not a number", 0},
      {"12x", 0},
      {"1.5", 0},
      {"9223372036854775808", 0},  // one past the largest 64-bit value
  };
  for (const Case& c : cases) EXPECT_EQ(RewardedAdsItemsManager::ParseTicks(c.text), c.ticks) << c.text;

  Phone p(party, folder.path(), false);
  p.dev->prefs().SetString("RewardedAdItem_a", "tomorrow");
  p.dev->prefs().SetString("RewardedAdItem_b", "99999999999999999999999");
  p.Build({{"a"}, {"b"}});
  party.StepFrame();
  EXPECT_TRUE(p.Shown(0));
  EXPECT_TRUE(p.Shown(1));
  EXPECT_EQ(p.item(0).cooldownEndUtcTicks, 0);
}

TEST_F(RewardedItemsTest, AFailingAnalyticsSinkDoesNotStopTheGrant) {
  Phone& p = Ready({{"a"}});
  analytics::Analytics::Of(*p.dev).SetFailing(true);
  p.sdk().QueueDisplay(AdFormat::Rewarded, {Kind::Watch});
  ASSERT_TRUE(p.Click(0));
  party.StepSeconds(3);
  EXPECT_EQ(p.grants[0], 1);
  EXPECT_EQ(p.dev->log().Count(services::AnalyticsManager::LogFailedLine()), 1u);
  EXPECT_EQ(p.Scale(), 1);
}

// The free tickets of a watched advertisement reach the profile once, also when the backend stored
// them and the answer was lost (heard as a failure, or not at all before a restart); the item's
// cool-down follows the device clock either way and each advertisement grants once.
TEST_F(RewardedItemsTest, AWatchedAdGrantsItsTicketsOnceAndItsCooldownFollowsTheClock) {
  using LostAnswer = server::embedded::ServiceHooks::LostAnswer;
  auto backend = std::make_shared<server::embedded::EmbeddedBackend>();
  struct Online {
    std::unique_ptr<server::embedded::EmbeddedClients> clients;
    PlayerDataManager* profile = nullptr;
  };
  // Online services and a loaded profile on the phone; the item's reward is two free tickets.
  auto goOnline = [&](Phone& p) {
    engine::DeviceScope scope(*p.dev);
    Online o;
    o.clients =
        std::make_unique<server::embedded::EmbeddedClients>(server::embedded::InstallEmbeddedServices(*p.dev, backend));
    o.profile = p.dev->CreateObject("PlayerDataManager")->AddComponent<PlayerDataManager>();
    p.item(0).onRewardGranted.AddListener([m = p.manager] { m->GetFreeTickets(2); });
    EXPECT_TRUE(party.RunUntil([&] { return o.profile->IsReady() && !o.profile->HasUnsavedChanges(); }, 5));
    return o;
  };
  auto watch = [&](Phone& p) {
    ASSERT_TRUE(party.RunUntil([&] { return p.sdk().rewarded().IsReady("rew"); }, 5));
    p.sdk().QueueDisplay(AdFormat::Rewarded, {Kind::Watch});
    ASSERT_TRUE(p.Click(0));
    party.StepSeconds(3);
  };
  auto stored = [&](Online& o) {
    return nlohmann::json::parse(o.clients->cloud.StoredText("PlayerWalletV1").value_or("{}"))["PlayerTickets"];
  };

  Phone& p = Ready({{"tickets"}});
  Online o = goOnline(p);
  o.clients->cloud.Hooks().LoseAnswerNext("Save", 1, LostAnswer::Fail);
  watch(p);
  EXPECT_EQ(p.grants[0], 1);
  ASSERT_TRUE(party.RunUntil([&] { return !o.profile->HasUnsavedChanges(); }, 10));
  EXPECT_EQ(o.profile->PlayerTickets(), 7);
  EXPECT_EQ(stored(o), 7);
  EXPECT_EQ(o.clients->cloud.Hooks().LostCount(), 1u);

  // Set back an hour: the item stays hidden an hour longer and a press is ignored.
  const std::int64_t now = p.dev->wallClock().UnixSeconds();
  const float left = p.manager->GetRemainingSeconds(p.item(0));
  party.wallClock()->SetUnixSeconds(now - 3600);
  party.StepFrame();
  EXPECT_FALSE(p.Shown(0));
  EXPECT_NEAR(p.manager->GetRemainingSeconds(p.item(0)), left + 3600, 1.5);
  p.Press(0);
  EXPECT_EQ(p.manager->activeItem(), nullptr);

  // Set forward past the end: available at once; the next advertisement is a grant of its own,
  // this time stored by the backend while the phone restarts before the answer.
  party.wallClock()->SetUnixSeconds(now + 61);
  party.StepFrame();
  EXPECT_TRUE(p.Shown(0));
  o.clients->cloud.Hooks().LoseAnswerNext("Save", 1, LostAnswer::Silence);
  watch(p);
  EXPECT_EQ(p.grants[0], 2);
  ASSERT_EQ(o.clients->cloud.Hooks().LostCount(), 2u);
  EXPECT_TRUE(o.profile->HasUnsavedChanges()) << "no answer came";
  party.RemoveDevice(*p.dev);

  Phone again(party, folder.path());
  again.Build({{"tickets"}});
  Online reloaded = goOnline(again);
  EXPECT_EQ(reloaded.profile->PlayerTickets(), 9) << "each advertisement's tickets, once";
  EXPECT_EQ(stored(reloaded), 9);
  EXPECT_FALSE(again.Shown(0)) << "still cooling down";
}

TEST(RewardedItemsTickets, FreeTicketsGoThroughTheProfileAndSaturate) {
  testing::OnlinePhone phone;
  auto* items = phone.Add<RewardedAdsItemsManager>("Items");
  phone.On([&] { items->GetFreeTickets(2); });  // no profile owner yet: nothing happens

  auto* owner = phone.Add<PlayerDataManager>("PlayerDataManager");
  phone.On([&] { items->GetFreeTickets(2); });  // not loaded yet: refused and logged, nothing thrown
  EXPECT_TRUE(phone.dev().log().ContainsPrefix("InvalidOperationException"));
  ASSERT_TRUE(phone.Run([&] { return owner->IsReady(); }));
  EXPECT_EQ(owner->PlayerTickets(), PlayerDataManager::DEFAULT_PLAYER_TICKETS);

  std::vector<std::int32_t> changes;
  owner->TicketsChanged.Subscribe([&](std::int32_t t) { changes.push_back(t); });
  phone.On([&] { items->GetFreeTickets(2); });
  phone.On([&] { owner->SetPlayerTickets(std::numeric_limits<std::int32_t>::max() - 1); });
  phone.On([&] { items->GetFreeTickets(5); });
  EXPECT_EQ(changes, (std::vector<std::int32_t>{7, 2147483646, 2147483647}));
}

}  // namespace
}  // namespace hummbox::profile
