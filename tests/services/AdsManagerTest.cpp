// The advertising front on the ads stand-in: start-up once per device, one advertisement of each
// format kept loaded, load retries on the game clock, both show calls with and without an
// advertisement loaded (callbacks exactly once, the time scale at every step), display failures,
// a misbehaving SDK's repeated close, and the banner.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ads/AdsSdk.h"
#include "platform/engine/Party.h"
#include "platform/settings/ServiceSettings.h"
#include "services/AdsManager.h"
#include "services/BannerAds.h"
#include "services/InterstitialAds.h"
#include "services/RewardedAds.h"

namespace hummbox::services::test {
namespace {

using ads::AdFormat;
using Kind = ads::DisplayScript::Kind;

class AdsFrontTest : public ::testing::Test {
 protected:
  AdsFrontTest() {
    settings::ServiceSettings::Of(dev).Override("ads", {{"interstitialUnitId", "int-unit"},
                                                        {"rewardedUnitId", "rew-unit"},
                                                        {"bannerUnitId", "ban-unit"},
                                                        {"loadSeconds", 0.5},
                                                        {"countdownSeconds", 2}});
    sdk.Configure(ads::AdsSettings::ForDevice(dev));
  }
  AdsManager* MakeFront(const char* name = "AdsManager") {
    engine::GameObject* g = dev.CreateObject(name);
    g->AddComponent<InterstitialAds>()->adUnitId = "int-unit";
    g->AddComponent<RewardedAds>()->adUnitId = "rew-unit";
    return g->AddComponent<AdsManager>();
  }
  // A front whose SDK has started and whose two loaders have each loaded one advertisement.
  AdsManager& Loaded() {
    AdsManager* front = MakeFront();
    party.StepSeconds(1);
    EXPECT_TRUE(front->interstitialAds()->IsInterstitialReady());
    EXPECT_TRUE(front->IsRewardedAdReady());
    return *front;
  }
  float Scale() const { return dev.time().timeScale(); }

  engine::Party party{0.1};
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  ads::AdsSdk& sdk = ads::AdsSdk::Of(dev);
};

TEST_F(AdsFrontTest, StartsOnceKeepsOneOfEachLoadedAndALaterCopyDestroysItself) {
  AdsManager* front = MakeFront();
  int started = 0;
  front->OnSdkInitializedEvent = [&](const ads::SdkConfiguration& c) {
    ++started;
    EXPECT_EQ(c.countryCode, "ZZ");
  };
  EXPECT_EQ(AdsManager::Instance(), front);
  EXPECT_FALSE(front->IsRewardedAdReady());  // shows before the start take the "not loaded" path
  party.StepSeconds(1);
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(front->interstitialAds()->IsInterstitialReady());
  EXPECT_TRUE(front->IsRewardedAdReady());

  MakeFront("LaterCopy");
  party.StepFrame();
  EXPECT_EQ(AdsManager::Instance(), front);
  EXPECT_EQ(dev.FindObjectByName("LaterCopy"), nullptr);
  // The front survives a scene load.
  dev.scenes().Register("Other", [](engine::Device&) {});
  dev.scenes().LoadSceneNow("Other");
  party.StepFrame();
  EXPECT_EQ(AdsManager::Instance(), front);
  EXPECT_EQ(started, 1);
}

TEST_F(AdsFrontTest, RetryDelayDoublesFromTwoSecondsUpToSixtyFour) {
  struct Case {
    int attempt;
    double delay;
  };
  for (Case c : {Case{1, 2}, {2, 4}, {3, 8}, {4, 16}, {5, 32}, {6, 64}, {7, 64}, {1000, 64}})
    EXPECT_EQ(InterstitialAds::RetryDelaySeconds(c.attempt), c.delay) << c.attempt;
}

TEST_F(AdsFrontTest, FailedLoadsRetryOnTheGameClockAndASuccessResetsTheCount) {
  settings::ServiceSettings::Of(dev).Override(
      "ads", {{"interstitialUnitId", "int-unit"}, {"rewardedUnitId", "rew-unit"}, {"loadSeconds", 0}});
  sdk.Configure(ads::AdsSettings::ForDevice(dev));
  for (int i = 0; i < 4; ++i) sdk.QueueLoad(AdFormat::Interstitial, {false, ads::ErrorCode::NoFill});
  std::vector<double> failedAt;
  sdk.interstitial().LoadFailed.Subscribe(
      [&](const std::string&, const ads::ErrorInfo&) { failedAt.push_back(dev.time().time()); });
  AdsManager* front = MakeFront();
  InterstitialAds& loader = *front->interstitialAds();
  ASSERT_TRUE(party.RunUntil([&] { return failedAt.size() == 1; }, 2));
  EXPECT_EQ(loader.retryAttempt, 1);

  // Held while the game is paused.
  dev.time().SetTimeScale(0);
  party.StepSeconds(10);
  EXPECT_EQ(failedAt.size(), 1u);
  dev.time().SetTimeScale(1);

  ASSERT_TRUE(party.RunUntil([&] { return failedAt.size() == 4; }, 30));
  const double expected[] = {2, 4, 8};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(failedAt[k + 1] - failedAt[k], expected[k], 0.25) << k;
  EXPECT_EQ(loader.retryAttempt, 4);
  ASSERT_TRUE(party.RunUntil([&] { return loader.IsInterstitialReady(); }, 20));
  EXPECT_EQ(loader.retryAttempt, 0);
  EXPECT_EQ(front->rewardedAds()->retryAttempt, 0);
}

TEST_F(AdsFrontTest, InterstitialWithNothingLoadedRunsItsCallbackBeforeReturning) {
  AdsManager* front = MakeFront();  // the SDK has not started yet
  int runs = 0;
  front->ShowInterstitialAds([&] {
    ++runs;
    EXPECT_EQ(Scale(), 0);  // paused until the callback resumes it
  });
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(Scale(), 0);
  party.StepSeconds(1);
  EXPECT_EQ(runs, 1);
}

TEST_F(AdsFrontTest, InterstitialOutcomesRunTheCallbackExactlyOnceAndReloadAtOnce) {
  struct Case {
    const char* name;
    ads::DisplayScript script;
  };
  const Case cases[] = {
      {"watched", {Kind::Watch}},
      {"closed twice by the SDK", {Kind::Watch, 0, false, true}},
      {"clicked", {Kind::Watch, 0, true}},
      {"display failed", {Kind::Fail}},
  };
  AdsManager& front = Loaded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(party.RunUntil([&] { return front.interstitialAds()->IsInterstitialReady(); }, 2));
    sdk.QueueDisplay(AdFormat::Interstitial, c.script);
    int runs = 0;
    front.ShowInterstitialAds([&] { ++runs; });
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(Scale(), 0);
    party.StepSeconds(3);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Scale(), 0);  // the caller's callback resumes the game, this one did not
    EXPECT_EQ(sdk.OnScreen(), nullptr);
    party.StepSeconds(1);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(front.interstitialAds()->IsInterstitialReady());
    dev.time().SetTimeScale(1);
  }
}

TEST_F(AdsFrontTest, InterstitialWithoutACallbackResumesTheGameItself) {
  AdsManager* front = MakeFront();
  front->ShowInterstitialAds(nullptr);  // nothing loaded
  EXPECT_EQ(Scale(), 1);
  party.StepSeconds(1);
  sdk.QueueDisplay(AdFormat::Interstitial, {Kind::Watch});
  front->ShowInterstitialAds(nullptr);  // shown
  EXPECT_EQ(Scale(), 0);
  party.StepSeconds(3);
  EXPECT_EQ(Scale(), 1);
}

TEST_F(AdsFrontTest, ASecondInterstitialWhileOneIsOnScreenGoesOnAtOnce) {
  AdsManager& front = Loaded();
  int first = 0, second = 0;
  front.ShowInterstitialAds([&] { ++first; });  // stays open until closed
  party.StepFrame();
  ASSERT_NE(sdk.OnScreen(), nullptr);
  front.ShowInterstitialAds([&] { ++second; });
  EXPECT_EQ(second, 1);
  front.interstitialAds()->ShowInterstitial([&] { ++second; });  // straight to the loader
  EXPECT_EQ(second, 2);
  party.StepSeconds(2.5);
  ASSERT_TRUE(sdk.CloseAd());
  party.StepFrame();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

TEST_F(AdsFrontTest, RewardedWithNothingLoadedResumesAndRunsOnlyItsFailure) {
  AdsManager* front = MakeFront();
  int completed = 0, failed = 0;
  front->ShowRewardedAds([&] { ++completed; }, [&] { ++failed; });
  EXPECT_EQ(Scale(), 1);
  EXPECT_EQ(failed, 1);
  front->ShowRewardedAds([&] { ++completed; });  // the one-argument call keeps working
  party.StepSeconds(1);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(Scale(), 1);
}

TEST_F(AdsFrontTest, RewardedClosedEarlyOrWatchedCompletesOnceAndAFailedDisplayReportsIt) {
  struct Case {
    const char* name;
    ads::DisplayScript script;
    int completed, failed;
    float scaleAfter;
  };
  const Case cases[] = {
      {"watched", {Kind::Watch}, 1, 0, 0},
      {"closed early", {Kind::CloseEarly, 0.5}, 1, 0, 0},
      {"closed twice by the SDK", {Kind::Watch, 0, false, true}, 1, 0, 0},
      {"display failed", {Kind::Fail}, 0, 1, 1},
  };
  AdsManager& front = Loaded();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(party.RunUntil([&] { return front.IsRewardedAdReady(); }, 2));
    sdk.QueueDisplay(AdFormat::Rewarded, c.script);
    int completed = 0, failed = 0;
    front.ShowRewardedAds([&] { ++completed; }, [&] { ++failed; });
    EXPECT_EQ(Scale(), 0);
    EXPECT_EQ(completed + failed, 0);
    party.StepSeconds(3);
    EXPECT_EQ(completed, c.completed);
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(Scale(), c.scaleAfter);
    party.StepSeconds(1);
    EXPECT_EQ(completed + failed, 1);
    EXPECT_TRUE(front.IsRewardedAdReady());  // the next one loaded at once
    dev.time().SetTimeScale(1);
  }
}

TEST_F(AdsFrontTest, ARewardedShowRefusedByTheSdkBecauseAnotherAdIsUpFailsOnce) {
  AdsManager& front = Loaded();
  int interstitialRuns = 0, completed = 0, failed = 0;
  front.ShowInterstitialAds([&] { ++interstitialRuns; });
  party.StepFrame();
  front.ShowRewardedAds([&] { ++completed; }, [&] { ++failed; });
  party.StepFrames(2);
  EXPECT_EQ(failed, 1);
  EXPECT_EQ(completed, 0);
  front.rewardedAds()->ShowRewardedAd([&] { ++completed; }, [&] { ++failed; });
  party.StepSeconds(2.5);
  ASSERT_TRUE(sdk.CloseAd());
  party.StepFrames(2);
  EXPECT_EQ(interstitialRuns, 1);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(failed, 2);
}

TEST_F(AdsFrontTest, TheBannerIsWhiteAtTheBottomAndShowsOnceLoaded) {
  auto* banner = dev.CreateObject("Banner")->AddComponent<BannerAds>();
  banner->bannerAdUnitId = "ban-unit";
  MakeFront();
  party.StepFrame();
  banner->InitializeBannerAds();
  const ads::BannerState* state = sdk.banners().Find("ban-unit");
  ASSERT_NE(state, nullptr);
  EXPECT_FALSE(state->visible);
  party.StepSeconds(1);
  EXPECT_TRUE(state->visible);
  EXPECT_EQ(state->position, ads::BannerPosition::BottomCenter);
  EXPECT_EQ(state->background, (engine::Color{1, 1, 1, 1}));
}

}  // namespace
}  // namespace hummbox::services::test
