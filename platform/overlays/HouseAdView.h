// HouseAdView: draws the ads stand-in's full-screen house ad on the device's screen: the game's
// own advertisement card, a real-time countdown, and a close button (shown once the ad may close;
// a rewarded ad can always be left, without its reward). A press on the card is a click of the
// ad. The overlay sits above every screen of the game and blocks the pointer while it is up.
//
//   overlays::HouseAdView::Install(device);   // once per device with a screen
//
// Needs: platform/ads (HouseAdPresenter), platform/ui.
#pragma once

#include "platform/ads/AdsSdk.h"
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace hummbox::overlays {

class HouseAdView : public engine::Component, public ads::HouseAdPresenter {
 public:
  static constexpr int kSortingOrder = 1000;
  static HouseAdView* Install(engine::Device& device);

  void ShowHouseAd(const ads::HouseAd& ad) override;
  void HideHouseAd() override;

  // "Close in 3", "Reward in 2", "Reward earned" or "" for the ad on screen.
  static std::string CountdownText(const ads::HouseAd& ad, double nowReal);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void Refresh();
  engine::GameObject* overlay_ = nullptr;
  ui::Label* tag_ = nullptr;
  ui::Label* countdown_ = nullptr;
  ui::Button* close_ = nullptr;
};

}  // namespace hummbox::overlays
