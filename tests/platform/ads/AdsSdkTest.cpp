/*
 * Drives the ads SDK on a simulated phone and checks which events each ad format raises, and in
 * what order. The fixture subscribes one journal to both fullscreen formats; a test queues
 * scripted outcomes, steps time and compares the journal with an expected list. Events arrive on a
 * later frame and not inside the call that causes them, so tests step before they compare. A
 * fullscreen ad needs the SDK started, then a load, then a show, and skipping a step ends in a
 * failure event. Banners have their own events and a journal local to their test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/AdsSdk.h"
#include "platform/engine/Party.h"
#include "platform/settings/ServiceSettings.h"

using namespace hummbox;
using ads::AdFormat;
using ads::DisplayScript;
using ads::ErrorCode;
using Kind = ads::DisplayScript::Kind;

namespace {

using Journal = std::vector<std::string>;

// Writes every event of a format as "<Event>" (with ":<code>" for failures) into a journal.
void Record(ads::FullscreenAds& f, Journal& j) {
  using Info = const ads::AdInfo&;
  using Unit = const std::string&;
  // The handlers keep a reference to the journal, so it must outlive the events. Entries do not
  // name their format, so a test that uses both formats has to tell them apart by order.
  f.Loaded.Subscribe([&j](Unit, Info) { j.push_back("Loaded"); });
  f.LoadFailed.Subscribe(
      [&j](Unit, const ads::ErrorInfo& e) { j.push_back("LoadFailed:" + std::to_string(int(e.code))); });
  f.Displayed.Subscribe([&j](Unit, Info) { j.push_back("Displayed"); });
  f.DisplayFailed.Subscribe(
      [&j](Unit, const ads::ErrorInfo& e, Info) { j.push_back("DisplayFailed:" + std::to_string(int(e.code))); });
  f.Clicked.Subscribe([&j](Unit, Info) { j.push_back("Clicked"); });
  f.RevenuePaid.Subscribe([&j](Unit, Info) { j.push_back("RevenuePaid"); });
  // The amount comes from the settings: the fixture's rewardAmount of 3 is written as "Reward:3".
  f.RewardReceived.Subscribe(
      [&j](Unit, const ads::Reward& r, Info) { j.push_back("Reward:" + std::to_string(r.amount)); });
  f.Hidden.Subscribe([&j](Unit, Info) { j.push_back("Hidden"); });
}

class AdsSdkTest : public ::testing::Test {
 protected:
  AdsSdkTest() {
    // Overridden before ForDevice reads the settings below; a later override would miss the
    // Configure call. The short load and countdown times are what the tests' step lengths are
    // measured against.
    settings::ServiceSettings::Of(dev).Override("ads", {{"interstitialUnitId", "int-unit"},
                                                        {"rewardedUnitId", "rew-unit"},
                                                        {"bannerUnitId", "ban-unit"},
                                                        {"loadSeconds", 0.5},
                                                        {"countdownSeconds", 2},
                                                        {"rewardAmount", 3}});
    sdk.Configure(ads::AdsSettings::ForDevice(dev));
    Record(sdk.interstitial(), journal);
    Record(sdk.rewarded(), journal);
  }
  // Initialize must not report from inside the call, so the flag is still false right after it and
  // true one frame later.
  void Start() {
    bool started = false;
    sdk.SdkInitialized.Subscribe([&](const ads::SdkConfiguration&) { started = true; });
    sdk.Initialize();
    EXPECT_FALSE(started);
    party.StepFrame();
    ASSERT_TRUE(started);
  }
  ads::FullscreenAds& Format(AdFormat f) { return f == AdFormat::Rewarded ? sdk.rewarded() : sdk.interstitial(); }
  std::string Unit(AdFormat f) { return f == AdFormat::Rewarded ? "rew-unit" : "int-unit"; }
  // Stepping 0.6 s outlasts the 0.5 s load. The journal is then emptied, so a test's expected list
  // begins with the display events and not with "Loaded".
  void LoadOne(AdFormat f) {
    Format(f).Load(Unit(f));
    party.StepSeconds(0.6);
    ASSERT_TRUE(Format(f).IsReady(Unit(f)));
    journal.clear();
  }

  // The order of these members matters: the device comes from the party and the SDK from the
  // device, and members are initialized in the order they are declared.
  engine::Party party{0.1};
  engine::Device& dev = party.AddDevice("phone");
  ads::AdsSdk& sdk = ads::AdsSdk::Of(dev);
  Journal journal;
};

TEST_F(AdsSdkTest, LoadOutcomes) {
  // Before the SDK starts nothing loads.
  sdk.interstitial().Load("int-unit");
  party.StepFrame();
  EXPECT_EQ(journal, (Journal{"LoadFailed:3"}));
  Start();

  // The rows share one SDK and build on each other. The second needs the ad loaded by the first,
  // and "then it fills" needs the scripted failure used up by the row before it, so reordering
  // them changes the results.
  struct Case {
    const char* name;
    AdFormat format;
    std::string unit;
    std::vector<ads::LoadScript> script;
    Journal expected;
    bool ready;
  } cases[] = {
      {"loads", AdFormat::Interstitial, "int-unit", {}, {"Loaded"}, true},
      {"a loaded unit reports at each call", AdFormat::Interstitial, "int-unit", {}, {"Loaded", "Loaded"}, true},
      {"no fill", AdFormat::Rewarded, "rew-unit", {{false, ErrorCode::NoFill}}, {"LoadFailed:1"}, false},
      {"then it fills", AdFormat::Rewarded, "rew-unit", {}, {"Loaded"}, true},
      {"another format's unit", AdFormat::Interstitial, "rew-unit", {}, {"LoadFailed:4", "LoadFailed:4"}, false},
      {"empty unit", AdFormat::Rewarded, "", {}, {"LoadFailed:4", "LoadFailed:4"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    journal.clear();
    // Queued ahead of Load so that the script is there for the load it should decide; rows without
    // one load normally or are refused for their unit.
    for (auto s : c.script) sdk.QueueLoad(c.format, s);
    Format(c.format).Load(c.unit);
    Format(c.format).Load(c.unit);  // a load in flight is not started twice; a refused one answers each time
    // Refused loads also answer later rather than inside the call, so nothing may be written yet.
    EXPECT_TRUE(journal.empty());
    party.StepSeconds(0.7);
    EXPECT_EQ(journal, c.expected);
    EXPECT_EQ(Format(c.format).IsReady(c.unit), c.ready);
  }
}

TEST_F(AdsSdkTest, DisplayOutcomesInRealTimeWhileTheGameIsPaused) {
  Start();
  // A reward needs a rewarded ad watched to the end. Closing at 0.5 s of the 2 s countdown still
  // pays revenue but gives no "Reward:3", and a failed display pays neither.
  struct Case {
    const char* name;
    AdFormat format;
    DisplayScript script;
    Journal expected;
  } cases[] = {
      {"interstitial watched", AdFormat::Interstitial, {Kind::Watch}, {"Displayed", "RevenuePaid", "Hidden"}},
      {"rewarded watched", AdFormat::Rewarded, {Kind::Watch}, {"Displayed", "RevenuePaid", "Reward:3", "Hidden"}},
      {"rewarded closed early", AdFormat::Rewarded, {Kind::CloseEarly, 0.5}, {"Displayed", "RevenuePaid", "Hidden"}},
      {"interstitial display fails", AdFormat::Interstitial, {Kind::Fail}, {"DisplayFailed:7"}},
      {"clicked, hidden twice",
       AdFormat::Interstitial,
       {Kind::Watch, 0, true, true},
       {"Displayed", "RevenuePaid", "Clicked", "Hidden", "Hidden"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Showing uses up the loaded ad, so each row has to load a new one.
    LoadOne(c.format);
    dev.time().SetTimeScale(0);  // the game pauses for an advertisement; the countdown does not
    sdk.QueueDisplay(c.format, c.script);
    Format(c.format).Show(Unit(c.format));
    EXPECT_FALSE(Format(c.format).IsReady(Unit(c.format)));  // shown once, whatever happens
    EXPECT_TRUE(journal.empty());
    // Three seconds outlast the 2 s countdown, so even a fully watched ad is hidden by the time
    // the journal is compared.
    party.StepSeconds(3);
    EXPECT_EQ(journal, c.expected);
    EXPECT_EQ(sdk.OnScreen(), nullptr);
    dev.time().SetTimeScale(1);
  }
}

TEST_F(AdsSdkTest, PlayerClosesAnInterstitialOnlyAfterItsCountdown) {
  Start();
  // Counts the calls instead of drawing, which is enough to show when the SDK asks for the ad to
  // be shown, shown again or hidden.
  struct Presenter : ads::HouseAdPresenter {
    int shows = 0, hides = 0;
    void ShowHouseAd(const ads::HouseAd&) override { ++shows; }
    void HideHouseAd() override { ++hides; }
  } view;
  sdk.SetPresenter(&view);
  LoadOne(AdFormat::Interstitial);
  sdk.interstitial().Show("int-unit");
  ASSERT_NE(sdk.OnScreen(), nullptr);
  party.StepSeconds(1);
  // One second of the 2 s countdown has passed, so one is left and the CloseAd below must be
  // refused.
  EXPECT_NEAR(sdk.OnScreen()->SecondsLeft(sdk.NowReal()), 1, 1e-6);
  EXPECT_FALSE(sdk.CloseAd());
  // Answers with code 6 and not the 5 that an unloaded ad gives on a free screen, so the occupied
  // screen takes precedence. The interstitial stays up.
  sdk.rewarded().Show("rew-unit");  // nothing loaded there, and the screen is taken anyway
  // Brings the total to 2.5 s, past the countdown, so closing is now allowed. The ad stays on
  // screen until CloseAd is called.
  party.StepSeconds(1.5);
  EXPECT_TRUE(sdk.OnScreen()->closeAllowed);
  EXPECT_TRUE(sdk.CloseAd());
  party.StepFrame();
  EXPECT_EQ(journal, (Journal{"Displayed", "RevenuePaid", "DisplayFailed:6", "Hidden"}));
  EXPECT_EQ(view.shows, 2);  // shown, then the close button appeared
  EXPECT_EQ(view.hides, 1);
  // The SDK belongs to the fixture and outlives the local presenter, so it must let go of the
  // pointer before the test returns.
  sdk.SetPresenter(nullptr);
}

TEST_F(AdsSdkTest, ShowingWhatIsNotLoadedFailsToDisplay) {
  Start();
  sdk.rewarded().Show("rew-unit");
  party.StepFrame();
  EXPECT_EQ(journal, (Journal{"DisplayFailed:5"}));
}

TEST_F(AdsSdkTest, BannerEvents) {
  Journal j;
  auto& b = sdk.banners();
  using Info = const ads::AdInfo&;
  using Unit = const std::string&;
  // Shows the banner from inside its own Loaded event. The test body does not call Show, so the
  // visible flag checked at the end depends on this handler.
  b.Loaded.Subscribe([&](Unit u, Info) {
    j.push_back("Loaded");
    b.Show(u);
  });
  b.LoadFailed.Subscribe([&](Unit, const ads::ErrorInfo&) { j.push_back("LoadFailed"); });
  b.Clicked.Subscribe([&](Unit, Info) { j.push_back("Clicked"); });
  b.RevenuePaid.Subscribe([&](Unit, Info) { j.push_back("RevenuePaid"); });
  b.Expanded.Subscribe([&](Unit, Info) { j.push_back("Expanded"); });
  b.Collapsed.Subscribe([&](Unit, Info) { j.push_back("Collapsed"); });
  Start();
  // Covers the first Create alone; the second finds the queue empty and loads.
  sdk.QueueLoad(AdFormat::Banner, {false, ErrorCode::NetworkError});
  b.Create("ban-unit", ads::BannerPosition::BottomCenter);
  party.StepSeconds(0.7);
  EXPECT_EQ(j, (Journal{"LoadFailed"}));

  j.clear();
  b.Create("ban-unit", ads::BannerPosition::BottomCenter);
  // Set while the banner is still loading; the check at the end proves that the colour survives
  // the load, the click and the collapse.
  b.SetBackgroundColor("ban-unit", {1, 1, 1, 1});
  party.StepSeconds(0.7);
  // One click gives both Clicked and Expanded, in that order. The expanded banner then stays so
  // until Collapse is called.
  b.Click("ban-unit");
  party.StepFrame();
  b.Collapse("ban-unit");
  party.StepFrame();
  EXPECT_EQ(j, (Journal{"Loaded", "RevenuePaid", "Clicked", "Expanded", "Collapsed"}));
  ASSERT_NE(b.Find("ban-unit"), nullptr);
  EXPECT_TRUE(b.Find("ban-unit")->visible);
  EXPECT_EQ(b.Find("ban-unit")->background, (engine::Color{1, 1, 1, 1}));
}

}  // namespace
