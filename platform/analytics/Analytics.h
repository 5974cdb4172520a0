// Analytics: a local sink for the game's analytics events. Each event is appended as one JSON
// line ({"time": unix milliseconds, "name": ..., "params": {...}}) to "analytics.jsonl" in the
// device's data folder, where a player or a developer can read it.
//
//   auto check = analytics.CheckAndFixDependenciesAsync();   // answers on a later frame
//   analytics.LogEvent("exit_session", "placement", "game_scene");
//
// The start-up check answers with a dependency status (Available, or a named other outcome), or
// ends cancelled or faulted when a test asks for it; events are accepted whatever it said.
// A failure switch makes LogEvent throw, for the callers' catch-and-go-on paths. A file that
// cannot be written is a warning in the log, never a failure of the caller. The file is capped:
// one that has reached kMaxFileBytes becomes "analytics.jsonl.1" (replacing the one before), so
// the sink keeps at most two files' worth of events, and reading them back never reads more.
//
// Needs: platform/engine (Device services, Task, Log), nlohmann-json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Task.h"

namespace hummbox::analytics {

enum class DependencyStatus {
  Available,
  UnavailableDisabled,
  UnavailableInvalid,
  UnavailableMissing,
  UnavailablePermission,
  UnavailableUpdating,
  UnavailableUpdateRequired,
  UnavailableOther,
};
std::string_view DependencyStatusName(DependencyStatus status);

// The sink's handle of the started analytics app (one per device).
struct App {
  std::string name = "[DEFAULT]";
};

// A LogEvent call refused by the failure switch.
class AnalyticsException : public engine::InvalidOperationException {
 public:
  using engine::InvalidOperationException::InvalidOperationException;
  const char* KindName() const noexcept override { return "AnalyticsException"; }
};

struct Event {
  std::int64_t timeMillis = 0;
  std::string name;
  nlohmann::ordered_json params;  // an object; empty when the event has none
};

class Analytics : public engine::Service {
 public:
  static constexpr const char* kFileName = "analytics.jsonl";
  static constexpr std::uintmax_t kMaxFileBytes = 1 << 20;

  explicit Analytics(engine::Device& device);
  static Analytics& Of(engine::Device& device);

  // Answers on the next frame with the scripted outcome (Available unless set).
  engine::Task<DependencyStatus> CheckAndFixDependenciesAsync();
  // The default app, there once a check has answered Available.
  const App* DefaultInstance() const { return started_ ? &app_ : nullptr; }

  void LogEvent(const std::string& name);
  void LogEvent(const std::string& name, const std::string& parameter, const std::string& value);

  // Events written by this device's sink, read back from its files, oldest first (malformed
  // lines skipped).
  std::vector<Event> ReadEvents() const;
  const std::filesystem::path& file() const { return file_; }

  // Test hooks ---------------------------------------------------------------------------
  enum class CheckOutcome { Answer, Cancel, Fault };
  void ScriptCheck(CheckOutcome outcome, DependencyStatus status = DependencyStatus::Available);
  // While on, LogEvent throws AnalyticsException and writes nothing.
  void SetFailing(bool failing) { failing_ = failing; }
  void SetFileCap(std::uintmax_t bytes) { fileCap_ = bytes; }

 private:
  void Write(const std::string& name, nlohmann::ordered_json params);
  void ReadFile(const std::filesystem::path& file, std::vector<Event>& events) const;
  std::filesystem::path OlderFile() const;

  engine::Device& device_;
  std::filesystem::path file_;
  App app_;
  bool started_ = false;
  bool failing_ = false;
  bool warnedWrite_ = false;
  std::uintmax_t fileCap_ = kMaxFileBytes;
  CheckOutcome checkOutcome_ = CheckOutcome::Answer;
  DependencyStatus checkStatus_ = DependencyStatus::Available;
};

}  // namespace hummbox::analytics
