/*
 * Runs the rewarded advertisement of one unit through load, show and close, driven by the SDK's
 * events. ShowRewardedAd stores a pair of callbacks and raises the showing flag; the event that
 * ends the show runs one of the pair, drops the other and asks for the next load. Failed loads are
 * retried by a timer using the delays of InterstitialAds. Subscriptions are made once, by
 * InitializeRewardedAds, and must exist before a show, because only those events lower the flag.
 */
#include "services/RewardedAds.h"

#include <utility>

#include "platform/engine/Object.h"
#include "services/InterstitialAds.h"

namespace hummbox::services {

ads::AdsSdk& RewardedAds::Sdk() const {
  return ads::AdsSdk::Of(device());
}

void RewardedAds::OnSdkInitialized(const ads::SdkConfiguration&) {
  InitializeRewardedAds();
}

void RewardedAds::InitializeRewardedAds() {
  // Guards against double subscription, under which one event would reach its handler twice;
  // repeated calls just load.
  if (!subscribed_) {
    ads::FullscreenAds& f = Sdk().rewarded();
    f.Loaded.Subscribe(this, &RewardedAds::OnRewardedAdLoadedEvent);
    f.LoadFailed.Subscribe(this, &RewardedAds::OnRewardedAdLoadFailedEvent);
    f.Displayed.Subscribe(this, &RewardedAds::OnRewardedAdDisplayedEvent);
    f.Clicked.Subscribe(this, &RewardedAds::OnRewardedAdClickedEvent);
    f.RevenuePaid.Subscribe(this, &RewardedAds::OnRewardedAdRevenuePaidEvent);
    f.Hidden.Subscribe(this, &RewardedAds::OnRewardedAdHiddenEvent);
    f.DisplayFailed.Subscribe(this, &RewardedAds::OnRewardedAdFailedToDisplayEvent);
    f.RewardReceived.Subscribe(this, &RewardedAds::OnRewardedAdReceivedRewardEvent);
    subscribed_ = true;
  }
  LoadRewardedAd();
}

void RewardedAds::LoadRewardedAd() {
  Sdk().rewarded().Load(adUnitId);
}

bool RewardedAds::IsRewardedAdReady() const {
  return Sdk().rewarded().IsReady(adUnitId);
}

void RewardedAds::ShowRewardedAd(std::function<void()> completed, std::function<void()> failed) {
  if (showing_) {
    // The advertisement on screen keeps its caller; this one is refused at once.
    if (failed) failed();
    return;
  }
  // The two callbacks are replaced together, so neither can be left over from an earlier show.
  onAdCompleted = std::move(completed);
  onAdFailed = std::move(failed);
  showing_ = true;
  Sdk().rewarded().Show(adUnitId);
}

void RewardedAds::OnRewardedAdLoadedEvent(const std::string& unitId, const ads::AdInfo&) {
  if (unitId == adUnitId) retryAttempt = 0;
}

void RewardedAds::OnRewardedAdLoadFailedEvent(const std::string& unitId, const ads::ErrorInfo&) {
  if (unitId != adUnitId) return;
  ++retryAttempt;
  // Cancelling first keeps a single retry pending, timed by the newest count: a second failure in
  // a row waits 4 seconds, not 2.
  if (retryTimer_) device().CancelTimer(*retryTimer_);
  // The timer holds a handle instead of a bare pointer and does nothing when the component can no
  // longer be reached.
  engine::Handle<RewardedAds> self = this;
  retryTimer_ = device().After(InterstitialAds::RetryDelaySeconds(retryAttempt), false, [self] {
    if (RewardedAds* me = self.Get()) {
      me->retryTimer_.reset();
      me->LoadRewardedAd();
    }
  });
}

void RewardedAds::OnRewardedAdDisplayedEvent(const std::string&, const ads::AdInfo&) {}

void RewardedAds::OnRewardedAdClickedEvent(const std::string&, const ads::AdInfo&) {}

void RewardedAds::OnRewardedAdRevenuePaidEvent(const std::string&, const ads::AdInfo&) {}

// Not used: the reward is granted on close (see the class comment).
void RewardedAds::OnRewardedAdReceivedRewardEvent(const std::string&, const ads::Reward&, const ads::AdInfo&) {}

void RewardedAds::OnRewardedAdHiddenEvent(const std::string& unitId, const ads::AdInfo&) {
  if (unitId != adUnitId) return;
  if (showing_) {
    // Both taken before the callback runs: a repeated close event grants nothing twice.
    std::function<void()> completed = std::exchange(onAdCompleted, nullptr);
    // The failure callback is dropped with the completion one, so a display failure reported after
    // the close has nothing to run.
    onAdFailed = nullptr;
    // Lowered before the callback, which may then start another show; its new callbacks are not
    // overwritten, since nothing below touches them.
    showing_ = false;
    if (completed) completed();
  }
  LoadRewardedAd();
}

void RewardedAds::OnRewardedAdFailedToDisplayEvent(const std::string& unitId, const ads::ErrorInfo&,
                                                   const ads::AdInfo&) {
  if (unitId != adUnitId) return;
  if (showing_) {
    std::function<void()> failed = std::exchange(onAdFailed, nullptr);
    onAdCompleted = nullptr;
    showing_ = false;
    // Time runs again before the failure callback, so that callback has the last word if it wants
    // the game paused.
    device().time().SetTimeScale(1);
    if (failed) failed();
  }
  // Also reached when no show was in progress, so the unit is asked to load again after any
  // display failure of its own.
  LoadRewardedAd();
}

// Undoes what InitializeRewardedAds set up: an event added there needs its line here, or the SDK
// would keep a subscription to a destroyed component.
void RewardedAds::OnDestroy() {
  if (retryTimer_) device().CancelTimer(*retryTimer_);
  if (auto* sdk = device().FindService<ads::AdsSdk>(); sdk && subscribed_) {
    ads::FullscreenAds& f = sdk->rewarded();
    f.Loaded.UnsubscribeAll(this);
    f.LoadFailed.UnsubscribeAll(this);
    f.Displayed.UnsubscribeAll(this);
    f.Clicked.UnsubscribeAll(this);
    f.RevenuePaid.UnsubscribeAll(this);
    f.Hidden.UnsubscribeAll(this);
    f.DisplayFailed.UnsubscribeAll(this);
    f.RewardReceived.UnsubscribeAll(this);
  }
}

}  // namespace hummbox::services
