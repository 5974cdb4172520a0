// AnalyticsManager: the game's one door to the analytics sink — six static operations, each of
// which logs one named event; three carry the screen it happened on as "placement".
//
// They do not catch failures of the sink: a caller runs its call through TryLog, which on a
// failure logs LogFailedLine() as information and returns, so the caller goes on with its own
// work. A failed event is not retried.
//
// Needs: platform/engine (Device), platform/analytics.
#pragma once

#include <functional>
#include <string>

namespace hummbox::engine {
class Device;
}

namespace hummbox::services {

class AnalyticsManager {
 public:
  AnalyticsManager() = delete;

  static void LogInterstitialAdShown(const std::string& placement);
  static void LogRewardedAdShown(const std::string& placement);
  static void LogQuickPlayButtonClicked();
  static void LogCreatePrivateRoom();
  static void LogJoinPrivateRoom();
  static void LogExitSession(const std::string& placement);

  // The information line a caller logs when an event could not be logged.
  static const char* LogFailedLine();
  // Runs `log` (one of the events above); a failure of it becomes LogFailedLine() in `device`'s log.
  static void TryLog(engine::Device& device, const std::function<void()>& log);
};

}  // namespace hummbox::services
