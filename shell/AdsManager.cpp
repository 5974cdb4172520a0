/*
 * Stops game time before running the caller's callback, so a time scale set inside the callback is
 * the one that remains.
 */
#include "shell/AdsManager.h"

#include "platform/engine/Device.h"

namespace hummbox::shell {

AdsManager* AdsManager::Instance() { return engine::Device::Current().GetInstance<AdsManager>(); }

void AdsManager::ShowInterstitialAds(std::function<void()> callback) {
  engine::Device::Current().time().SetTimeScale(0);
  if (callback) callback();
}

void AdsManager::ShowRewardedAds(std::function<void()>) {}

bool AdsManager::IsRewardedAdReady() const { return false; }

}  // namespace hummbox::shell
