// RewardedAds: the rewarded loader of the advertising front. It keeps one rewarded advertisement
// of its unit loaded, loads the next one as soon as one closes or fails to display, and retries a
// failed load after 2, 4, 8, 16, 32 and then every 64 seconds of game time (held while the game
// is paused).
//
// The game grants a reward when the advertisement closes, watched to the end or not: a close runs
// the kept completion callback once. A display failure resumes the game and runs the kept failure
// callback instead, so a caller that reserved something for the advertisement can free it. A show
// asked for while one is on screen is refused at once through its failure callback.
//
// It sits on the front's object beside AdsManager, which starts it once the SDK has started.
//
// Needs: platform/engine (Component, game-time timers), platform/ads (AdsSdk).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ads/AdsSdk.h"
#include "platform/engine/Component.h"
#include "platform/engine/Device.h"

namespace hummbox::services {

class RewardedAds : public engine::Component {
 public:
  std::string adUnitId;           // the rewarded unit (configuration)
  std::int32_t retryAttempt = 0;  // load failures in a row since the last load

  void InitializeRewardedAds();
  void OnSdkInitialized(const ads::SdkConfiguration& configuration);
  void LoadRewardedAd();
  bool IsRewardedAdReady() const;
  // Shows the rewarded advertisement; `onAdCompleted` runs once when it closes, `onAdFailed`
  // (when given) when it fails to display.
  void ShowRewardedAd(std::function<void()> onAdCompleted, std::function<void()> onAdFailed = {});
  bool IsShowing() const { return showing_; }

 protected:
  void OnDestroy() override;

 private:
  void OnRewardedAdLoadedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnRewardedAdLoadFailedEvent(const std::string& unitId, const ads::ErrorInfo& error);
  void OnRewardedAdDisplayedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnRewardedAdClickedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnRewardedAdRevenuePaidEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnRewardedAdHiddenEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnRewardedAdFailedToDisplayEvent(const std::string& unitId, const ads::ErrorInfo& error,
                                        const ads::AdInfo& info);
  void OnRewardedAdReceivedRewardEvent(const std::string& unitId, const ads::Reward& reward, const ads::AdInfo& info);
  ads::AdsSdk& Sdk() const;

  std::function<void()> onAdCompleted;
  std::function<void()> onAdFailed;
  bool showing_ = false;
  bool subscribed_ = false;
  std::optional<engine::Device::TimerId> retryTimer_;
};

}  // namespace hummbox::services
