// InterstitialAds: the interstitial loader of the advertising front. It keeps one interstitial
// of its unit loaded, loads the next one as soon as one closes or fails to display, and retries a
// failed load after 2, 4, 8, 16, 32 and then every 64 seconds of game time (held while the game
// is paused). It keeps the callback of the advertisement on screen and runs it once, when that
// advertisement closes or fails to display; a show asked for while one is on screen is answered
// at once.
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

class InterstitialAds : public engine::Component {
 public:
  std::string adUnitId;           // the interstitial unit (configuration)
  std::int32_t retryAttempt = 0;  // load failures in a row since the last load

  // The wait before the next load after `attempt` failures in a row (2^min(attempt, 6) s).
  static double RetryDelaySeconds(std::int32_t attempt);

  void InitializeInterstitialAds();
  void LoadInterstitial();
  bool IsInterstitialReady() const;
  // Shows the interstitial and keeps `callback` for its close.
  void ShowInterstitial(std::function<void()> callback);
  // An interstitial of this loader is on screen (shown, not yet closed or failed).
  bool IsShowing() const { return showing_; }

 protected:
  void OnDestroy() override;

 private:
  void OnInterstitialLoadedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnInterstitialLoadFailedEvent(const std::string& unitId, const ads::ErrorInfo& error);
  void OnInterstitialDisplayedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnInterstitialClickedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnInterstitialHiddenEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnInterstitialAdFailedToDisplayEvent(const std::string& unitId, const ads::ErrorInfo& error,
                                            const ads::AdInfo& info);
  // Takes the kept callback and runs it (or, with none, resumes the game), then loads the next.
  void Finish();
  ads::AdsSdk& Sdk() const;

  std::function<void()> action = [] {};
  bool showing_ = false;
  bool subscribed_ = false;
  std::optional<engine::Device::TimerId> retryTimer_;
};

}  // namespace hummbox::services
