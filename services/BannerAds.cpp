/*
 * Creates one banner for the configured unit and shows it each time the SDK reports it loaded. The
 * handlers are attached once, on the first InitializeBannerAds, and detached in OnDestroy;
 * subscribed_ links the two.
 */
#include "services/BannerAds.h"

#include "platform/engine/Device.h"

namespace hummbox::services {

void BannerAds::InitializeBannerAds() {
  ads::Banners& b = ads::AdsSdk::Of(device()).banners();
  b.Create(bannerAdUnitId, ads::BannerPosition::BottomCenter);
  b.SetBackgroundColor(bannerAdUnitId, engine::Color{1, 1, 1, 1});
  // A repeated call creates and colours the banner again but stops here, since a second
  // subscription would run each handler twice per event.
  if (subscribed_) return;
  b.Loaded.Subscribe(this, &BannerAds::OnBannerAdLoadedEvent);
  b.LoadFailed.Subscribe(this, &BannerAds::OnBannerAdLoadFailedEvent);
  b.Clicked.Subscribe(this, &BannerAds::OnBannerAdClickedEvent);
  b.RevenuePaid.Subscribe(this, &BannerAds::OnBannerAdRevenuePaidEvent);
  b.Expanded.Subscribe(this, &BannerAds::OnBannerAdExpandedEvent);
  b.Collapsed.Subscribe(this, &BannerAds::OnBannerAdCollapsedEvent);
  subscribed_ = true;
}

void BannerAds::ShowBannerAd() {
  ads::AdsSdk::Of(device()).banners().Show(bannerAdUnitId);
}

void BannerAds::OnBannerAdLoadedEvent(const std::string& unitId, const ads::AdInfo&) {
  // The event carries a unit id, so a report for another unit is ignored.
  if (unitId == bannerAdUnitId) ShowBannerAd();
}

void BannerAds::OnBannerAdLoadFailedEvent(const std::string&, const ads::ErrorInfo&) {}

void BannerAds::OnBannerAdClickedEvent(const std::string&, const ads::AdInfo&) {}

void BannerAds::OnBannerAdRevenuePaidEvent(const std::string&, const ads::AdInfo&) {}

void BannerAds::OnBannerAdExpandedEvent(const std::string&, const ads::AdInfo&) {}

void BannerAds::OnBannerAdCollapsedEvent(const std::string&, const ads::AdInfo&) {}

void BannerAds::OnDestroy() {
  // The SDK may be gone by now, hence a lookup that can answer none. If it is there, its events
  // must let go of this object before it dies.
  if (auto* sdk = device().FindService<ads::AdsSdk>(); sdk && subscribed_) {
    ads::Banners& b = sdk->banners();
    b.Loaded.UnsubscribeAll(this);
    b.LoadFailed.UnsubscribeAll(this);
    b.Clicked.UnsubscribeAll(this);
    b.RevenuePaid.UnsubscribeAll(this);
    b.Expanded.UnsubscribeAll(this);
    b.Collapsed.UnsubscribeAll(this);
  }
}

}  // namespace hummbox::services
