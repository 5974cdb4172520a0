// AnalyticsManager: the game's one door to the analytics sink — six static operations, each of
// which logs one named event; three carry the screen it happened on as "placement".
//
// They do not catch failures of the sink: each caller wraps its call and, on a failure, logs
// LogFailedLine() and goes on with its own work. A failed event is not retried.
//
// Needs: platform/engine (Device), platform/analytics.
#pragma once

#include <string>

namespace hummbox::shell {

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
};

}  // namespace hummbox::shell
