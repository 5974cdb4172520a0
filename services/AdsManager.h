// AdsManager: the advertising front — the two show calls the rest of the game uses. While an
// advertisement is on screen the game is paused through the global time scale, and the caller's
// callback is where the game resumes.
//
// One front per device, on the start scene's object that also holds its InterstitialAds and
// RewardedAds, kept across scene loads; a copy made by a later load destroys its own object. At
// creation it starts the advertising SDK once; when the SDK has started, both loaders start and
// keep one advertisement of each format loaded. Show calls made before that find nothing loaded.
//
//   if (auto* front = services::AdsManager::Instance())
//     front->ShowInterstitialAds([] { /* time scale back to 1, go on */ });
//
// Needs: platform/engine (Component, Instance slot), platform/ads (AdsSdk),
// services/InterstitialAds, services/RewardedAds.
#pragma once

#include <functional>

#include "platform/ads/AdsSdk.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "services/InterstitialAds.h"
#include "services/RewardedAds.h"

namespace hummbox::services {

class AdsManager : public engine::Component {
 public:
  // The registered front of the current device, or none.
  static AdsManager* Instance();

  // Runs once when the SDK reports that it has started, before the loaders start.
  std::function<void(const ads::SdkConfiguration&)> OnSdkInitializedEvent = [](const ads::SdkConfiguration&) {};

  // Sets the time scale to 0, then runs `callback` exactly once: at once when no interstitial is
  // loaded, else when the shown one closes or fails to display. Without a callback the front
  // resumes the game itself.
  void ShowInterstitialAds(std::function<void()> callback);
  // Sets the time scale to 0 and shows the rewarded advertisement: `callback` runs once when it
  // closes, watched to the end or not. When none is loaded, or the shown one fails to display, the
  // time scale goes back to 1, `callback` never runs and `onFailed` (when given) runs once.
  void ShowRewardedAds(std::function<void()> callback, std::function<void()> onFailed = {});
  bool IsRewardedAdReady() const;

  InterstitialAds* interstitialAds() const { return interstitialAds_.Get(); }
  RewardedAds* rewardedAds() const { return rewardedAds_.Get(); }

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnSdkInitialized(const ads::SdkConfiguration& configuration);

  engine::Handle<InterstitialAds> interstitialAds_;
  engine::Handle<RewardedAds> rewardedAds_;
  bool registered_ = false;
};

}  // namespace hummbox::services
