// AdsManager: the advertising front — the two show calls the rest of the game uses. While an
// advertisement is on screen the game is paused through the global time scale, and the caller's
// callback is where the game resumes.
//
// For now there is no front on any device: Instance() answers none and callers take their
// no-front paths. The show calls keep their contract for when one is registered.
//
// Needs: platform/engine (Component, Device).
#pragma once

#include <functional>

#include "platform/engine/Component.h"

namespace hummbox::shell {

class AdsManager : public engine::Component {
 public:
  // The registered front of the current device, or none.
  static AdsManager* Instance();

  // Sets the time scale to 0, then runs `callback` exactly once: at once when no interstitial is
  // loaded, else when the shown one closes or fails to display.
  void ShowInterstitialAds(std::function<void()> callback);
  // Runs `callback` once when a shown rewarded advertisement closes; never when none is loaded.
  void ShowRewardedAds(std::function<void()> callback);
  bool IsRewardedAdReady() const;
};

}  // namespace hummbox::shell
