// BannerAds: a banner at the bottom centre of the screen on a white background, shown as soon as
// it has loaded. Nothing in the game starts it; it is there for a screen that wants one.
//
// Needs: platform/engine (Component), platform/ads (AdsSdk banners).
#pragma once

#include <string>

#include "platform/ads/AdsSdk.h"
#include "platform/engine/Component.h"

namespace hummbox::services {

class BannerAds : public engine::Component {
 public:
  std::string bannerAdUnitId;  // the banner unit (configuration)

  // Creates the banner, white and at the bottom centre; it shows itself once loaded.
  void InitializeBannerAds();
  void ShowBannerAd();

 protected:
  void OnDestroy() override;

 private:
  void OnBannerAdLoadedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnBannerAdLoadFailedEvent(const std::string& unitId, const ads::ErrorInfo& error);
  void OnBannerAdClickedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnBannerAdRevenuePaidEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnBannerAdExpandedEvent(const std::string& unitId, const ads::AdInfo& info);
  void OnBannerAdCollapsedEvent(const std::string& unitId, const ads::AdInfo& info);

  bool subscribed_ = false;
};

}  // namespace hummbox::services
