#include "platform/analytics/Analytics.h"

#include <fstream>
#include <sstream>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Log.h"

namespace hummbox::analytics {

std::string_view DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available:
      return "Available";
    case DependencyStatus::UnavailableDisabled:
      return "UnavailableDisabled";
    case DependencyStatus::UnavailableInvalid:
      return "UnavailableInvalid";
    case DependencyStatus::UnavailableMissing:
      return "UnavailableMissing";
    case DependencyStatus::UnavailablePermission:
      return "UnavailablePermission";
    case DependencyStatus::UnavailableUpdating:
      return "UnavailableUpdating";
    case DependencyStatus::UnavailableUpdateRequired:
      return "UnavailableUpdateRequired";
    case DependencyStatus::UnavailableOther:
      return "UnavailableOther";
  }
  return "UnavailableOther";
}

Analytics::Analytics(engine::Device& device) : device_(device), file_(device.app().persistentDataPath() / kFileName) {}

Analytics& Analytics::Of(engine::Device& device) {
  if (auto* a = device.FindService<Analytics>()) return *a;
  return device.AddService<Analytics>(device);
}

void Analytics::ScriptCheck(CheckOutcome outcome, DependencyStatus status) {
  checkOutcome_ = outcome;
  checkStatus_ = status;
}

engine::Task<DependencyStatus> Analytics::CheckAndFixDependenciesAsync() {
  engine::TaskCompletionSource<DependencyStatus> done;
  CheckOutcome outcome = checkOutcome_;
  DependencyStatus status = checkStatus_;
  device_.After(0, true, [this, done, outcome, status]() mutable {
    switch (outcome) {
      case CheckOutcome::Cancel:
        done.TrySetCanceled();
        break;
      case CheckOutcome::Fault:
        done.TrySetException(engine::InvalidOperationException("The dependency check failed."));
        break;
      case CheckOutcome::Answer:
        if (status == DependencyStatus::Available) started_ = true;
        done.TrySetResult(status);
        break;
    }
  });
  return done.GetTask();
}

void Analytics::LogEvent(const std::string& name) {
  Write(name, nlohmann::ordered_json::object());
}

void Analytics::LogEvent(const std::string& name, const std::string& parameter, const std::string& value) {
  nlohmann::ordered_json params = nlohmann::ordered_json::object();
  params[parameter] = value;
  Write(name, std::move(params));
}

void Analytics::Write(const std::string& name, nlohmann::ordered_json params) {
  if (failing_) throw AnalyticsException("Analytics is unavailable.");
  nlohmann::ordered_json line;
  line["time"] = device_.wallClock().UnixMicros() / 1000;
  line["name"] = name;
  line["params"] = std::move(params);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  out << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  out.flush();
  if (!out && !warnedWrite_) {
    // Losing an event is no reason to stop the game; say it once.
    warnedWrite_ = true;
    device_.log().Warning("[Analytics] Could not write " + std::string(kFileName) + "; events are dropped.");
  }
}

std::vector<Event> Analytics::ReadEvents() const {
  std::vector<Event> events;
  auto text = engine::ReadWholeFile(file_);
  if (!text) return events;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    auto j = nlohmann::ordered_json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("name") || !j["name"].is_string()) continue;
    Event e;
    e.name = j["name"].get<std::string>();
    if (j.contains("time") && j["time"].is_number_integer()) e.timeMillis = j["time"].get<std::int64_t>();
    e.params = j.contains("params") && j["params"].is_object() ? j["params"] : nlohmann::ordered_json::object();
    events.push_back(std::move(e));
  }
  return events;
}

}  // namespace hummbox::analytics
