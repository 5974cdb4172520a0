/*
 * Keeps an interstitial loaded for one ad unit by answering the SDK's events, and hands control
 * back to the game when a shown one ends. ShowInterstitial sets the callback and the showing flag;
 * the close and display-failure events both lead to Finish, which clears them and loads again.
 * InitializeInterstitialAds has to come first, since without its subscriptions no event would end
 * a show.
 */
#include "services/InterstitialAds.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/engine/Object.h"

namespace hummbox::services {

// The clamp bounds both ends: attempt 3 waits 8 seconds, attempt 9 waits 64, and zero or a
// negative count waits 1.
double InterstitialAds::RetryDelaySeconds(std::int32_t attempt) {
  return std::pow(2.0, std::clamp(attempt, 0, 6));
}

ads::AdsSdk& InterstitialAds::Sdk() const {
  return ads::AdsSdk::Of(device());
}

void InterstitialAds::InitializeInterstitialAds() {
  // A second call only asks for another load; subscribing again would run the handlers twice per
  // event.
  if (!subscribed_) {
    ads::FullscreenAds& f = Sdk().interstitial();
    f.Loaded.Subscribe(this, &InterstitialAds::OnInterstitialLoadedEvent);
    f.LoadFailed.Subscribe(this, &InterstitialAds::OnInterstitialLoadFailedEvent);
    f.Displayed.Subscribe(this, &InterstitialAds::OnInterstitialDisplayedEvent);
    f.Clicked.Subscribe(this, &InterstitialAds::OnInterstitialClickedEvent);
    f.Hidden.Subscribe(this, &InterstitialAds::OnInterstitialHiddenEvent);
    f.DisplayFailed.Subscribe(this, &InterstitialAds::OnInterstitialAdFailedToDisplayEvent);
    subscribed_ = true;
  }
  LoadInterstitial();
}

void InterstitialAds::LoadInterstitial() {
  Sdk().interstitial().Load(adUnitId);
}

bool InterstitialAds::IsInterstitialReady() const {
  return Sdk().interstitial().IsReady(adUnitId);
}

void InterstitialAds::ShowInterstitial(std::function<void()> callback) {
  if (showing_) {
    // One is on screen and keeps its own callback; this caller goes on at once.
    if (callback) callback();
    return;
  }
  // Both are set before Show, so an event raised during that call would already find them.
  action = std::move(callback);
  showing_ = true;
  Sdk().interstitial().Show(adUnitId);
}

void InterstitialAds::OnInterstitialLoadedEvent(const std::string& unitId, const ads::AdInfo&) {
  if (unitId != adUnitId) return;
  retryAttempt = 0;
}

void InterstitialAds::OnInterstitialLoadFailedEvent(const std::string& unitId, const ads::ErrorInfo&) {
  if (unitId != adUnitId) return;
  ++retryAttempt;
  // A new failure replaces the pending retry, so at most one timer is waiting.
  if (retryTimer_) device().CancelTimer(*retryTimer_);
  engine::Handle<InterstitialAds> self = this;
  retryTimer_ = device().After(RetryDelaySeconds(retryAttempt), false, [self] {
    if (InterstitialAds* me = self.Get()) {
      // The timer has fired, so its id is dropped before the load; a later failure then has
      // nothing stale to cancel.
      me->retryTimer_.reset();
      me->LoadInterstitial();
    }
  });
}

void InterstitialAds::OnInterstitialDisplayedEvent(const std::string&, const ads::AdInfo&) {}

void InterstitialAds::OnInterstitialClickedEvent(const std::string&, const ads::AdInfo&) {}

void InterstitialAds::OnInterstitialHiddenEvent(const std::string& unitId, const ads::AdInfo&) {
  if (unitId == adUnitId) Finish();
}

void InterstitialAds::OnInterstitialAdFailedToDisplayEvent(const std::string& unitId, const ads::ErrorInfo&,
                                                           const ads::AdInfo&) {
  if (unitId == adUnitId) Finish();
}

void InterstitialAds::Finish() {
  if (showing_) {
    // Taken before it runs: a repeated close event finds nothing to run again.
    std::function<void()> callback = std::exchange(action, nullptr);
    // Cleared before the callback runs, so the callback may itself call ShowInterstitial without
    // being turned away.
    showing_ = false;
    if (callback)
      callback();
    else
      device().time().SetTimeScale(1);  // no caller will resume the game
  }
  // Reached even when nothing was showing, so a repeated close event still asks for a load.
  LoadInterstitial();
}

void InterstitialAds::OnDestroy() {
  if (retryTimer_) device().CancelTimer(*retryTimer_);
  // Looks the SDK up as a pointer that may be null, so teardown also works when the service is no
  // longer there.
  if (auto* sdk = device().FindService<ads::AdsSdk>(); sdk && subscribed_) {
    ads::FullscreenAds& f = sdk->interstitial();
    f.Loaded.UnsubscribeAll(this);
    f.LoadFailed.UnsubscribeAll(this);
    f.Displayed.UnsubscribeAll(this);
    f.Clicked.UnsubscribeAll(this);
    f.Hidden.UnsubscribeAll(this);
    f.DisplayFailed.UnsubscribeAll(this);
  }
}

}  // namespace hummbox::services
