/*
 * Sends each event to the sink of whichever device is current at the call, so no sink or device is
 * kept here. The event calls let exceptions through; TryLog wraps them and writes one line to the
 * log of the device passed in.
 */
#include "services/AnalyticsManager.h"

#include "platform/analytics/Analytics.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"

namespace hummbox::services {
namespace {

constexpr const char* kPlacement = "placement";

analytics::Analytics& Sink() { return analytics::Analytics::Of(engine::Device::Current()); }

}  // namespace

void AnalyticsManager::LogInterstitialAdShown(const std::string& placement) {
  Sink().LogEvent("interstitial_ad_show", kPlacement, placement);
}

void AnalyticsManager::LogRewardedAdShown(const std::string& placement) {
  Sink().LogEvent("rewarded_ad_show", kPlacement, placement);
}

void AnalyticsManager::LogQuickPlayButtonClicked() { Sink().LogEvent("quick_play"); }

void AnalyticsManager::LogCreatePrivateRoom() { Sink().LogEvent("create_private_room"); }

void AnalyticsManager::LogJoinPrivateRoom() { Sink().LogEvent("join_private_room"); }

void AnalyticsManager::LogExitSession(const std::string& placement) {
  Sink().LogEvent("exit_session", kPlacement, placement);
}

const char* AnalyticsManager::LogFailedLine() { return "[Analytics] The analytics event failed to log."; }

// Catches only what `log` throws before it returns; work it leaves running for later is outside
// the try block.
void AnalyticsManager::TryLog(engine::Device& device, const std::function<void()>& log) {
  try {
    log();
  } catch (...) {
    device.log().Info(LogFailedLine());
  }
}

}  // namespace hummbox::services
