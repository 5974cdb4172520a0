/*
 * Links the ad SDK to the interstitial and rewarded ad components and stops game time around a
 * show. Awake subscribes and starts the SDK, whose event then initializes both components. The
 * show calls set the time scale to 0 first and, when no ad is ready, settle at once how the game
 * goes on.
 */
#include "services/AdsManager.h"

#include "platform/engine/Device.h"
#include "platform/engine/Singleton.h"

namespace hummbox::services {

AdsManager* AdsManager::Instance() {
  return engine::CurrentInstance<AdsManager>();
}

void AdsManager::Awake() {
  // An object that does not get the claim leaves registered_ false, so its OnDestroy touches
  // neither the instance nor the subscription.
  if (!engine::ClaimPersistentInstance(this)) return;
  registered_ = true;
  interstitialAds_ = GetComponent<InterstitialAds>();
  rewardedAds_ = GetComponent<RewardedAds>();
  ads::AdsSdk& sdk = ads::AdsSdk::Of(device());
  // Subscribed before Initialize, and after the components are fetched, so an event raised during
  // that call is handled in full.
  sdk.SdkInitialized.Subscribe(this, &AdsManager::OnSdkInitialized);
  sdk.Initialize();
}

void AdsManager::OnDestroy() {
  if (!registered_) return;
  device().ClearInstance(this);
  if (auto* sdk = device().FindService<ads::AdsSdk>()) sdk->SdkInitialized.UnsubscribeAll(this);
}

void AdsManager::OnSdkInitialized(const ads::SdkConfiguration& configuration) {
  if (OnSdkInitializedEvent) OnSdkInitializedEvent(configuration);
  if (InterstitialAds* i = interstitialAds_.Get()) i->InitializeInterstitialAds();
  if (RewardedAds* r = rewardedAds_.Get()) r->InitializeRewardedAds();
}

// With no ad ready, a given callback runs at once while time still stands at 0, so resuming is the
// callback's task.
void AdsManager::ShowInterstitialAds(std::function<void()> callback) {
  engine::Time& time = device().time();
  time.SetTimeScale(0);
  InterstitialAds* interstitial = interstitialAds_.Get();
  if (interstitial && interstitial->IsInterstitialReady()) {
    interstitial->ShowInterstitial(std::move(callback));
    return;
  }
  if (callback)
    callback();
  else if (!interstitial || !interstitial->IsShowing())
    time.SetTimeScale(1);  // no caller will resume the game
}

void AdsManager::ShowRewardedAds(std::function<void()> callback, std::function<void()> onFailed) {
  engine::Time& time = device().time();
  time.SetTimeScale(0);
  RewardedAds* rewarded = rewardedAds_.Get();
  if (rewarded && rewarded->IsRewardedAdReady()) {
    rewarded->ShowRewardedAd(std::move(callback), std::move(onFailed));
    return;
  }
  // Time runs again before onFailed is called, so a pause set by onFailed itself holds.
  time.SetTimeScale(1);
  if (onFailed) onFailed();
}

bool AdsManager::IsRewardedAdReady() const {
  RewardedAds* rewarded = rewardedAds_.Get();
  return rewarded && rewarded->IsRewardedAdReady();
}

}  // namespace hummbox::services
