/*
 * Appends analytics events to a JSON-lines file and reads them back. Both LogEvent overloads build
 * a parameter object and hand it to Write, which moves a full file aside before appending.
 * ReadEvents goes through the moved file first and the current one second, which keeps events
 * oldest first. The dependency check runs apart from this: it completes through the device's timer
 * and sets the flag behind DefaultInstance, which LogEvent does not consult.
 */
#include "platform/analytics/Analytics.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>

#include "platform/engine/EnumNames.h"
#include "platform/engine/Log.h"

namespace hummbox::analytics {

namespace {
bool EndsWithNewline(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  // A file that is empty or cannot be opened counts as ended, so no blank line is put before its
  // first event.
  if (!in || in.tellg() <= 0) return true;
  in.seekg(-1, std::ios::end);
  return in.get() == '\n';
}
}  // namespace

std::string_view DependencyStatusName(DependencyStatus status) {
  // The names follow the order of the enumerators; a status added to the enum needs its name at
  // the same position here.
  static constexpr std::string_view kNames[] = {"Available",
                                                "UnavailableDisabled",
                                                "UnavailableInvalid",
                                                "UnavailableMissing",
                                                "UnavailablePermission",
                                                "UnavailableUpdating",
                                                "UnavailableUpdateRequired",
                                                "UnavailableOther"};
  return engine::EnumName(kNames, status, "UnavailableOther");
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
  // Outcome and status are copied now, so a ScriptCheck made while this check is pending affects
  // only later checks.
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
        // Set before the result is published, so code resumed by the task already finds
        // DefaultInstance non-null. A later unavailable answer does not clear it.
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
  // Indent -1 keeps the event on one line, and line breaks inside strings are escaped, which the
  // line-by-line reader depends on. The replace handler substitutes invalid UTF-8, where the
  // default one would throw into the caller.
  const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
  std::error_code ec;
  const auto size = std::filesystem::file_size(file_, ec);
  // The new line counts towards the cap: with 1,048,576 bytes allowed, a file of 1,048,500 and a
  // line of 100 would reach 1,048,600, so the file moves first. A missing file sets ec and skips
  // this.
  if (!ec && size + text.size() > fileCap_) std::filesystem::rename(file_, OlderFile(), ec);
  std::ofstream out(file_, std::ios::app | std::ios::binary);
  // A line cut short (a write the process did not finish) must not swallow this event.
  if (!ec && size > 0 && !EndsWithNewline(file_)) out << '\n';
  out << text;
  out.flush();
  if (!out && !warnedWrite_) {
    // Losing an event is no reason to stop the game; say it once.
    warnedWrite_ = true;
    device_.log().Warning("[Analytics] Could not write " + std::string(kFileName) + "; events are dropped.");
  }
}

std::filesystem::path Analytics::OlderFile() const {
  std::filesystem::path older = file_;
  // += extends the file name itself, where /= would add a path component below it.
  older += ".1";
  return older;
}

std::vector<Event> Analytics::ReadEvents() const {
  std::vector<Event> events;
  ReadFile(OlderFile(), events);
  ReadFile(file_, events);
  return events;
}

void Analytics::ReadFile(const std::filesystem::path& file, std::vector<Event>& events) const {
  std::ifstream in(file, std::ios::binary);
  if (!in) return;
  // A file grown past the cap by someone else is read from its last fileCap_ bytes, from the
  // first whole line there.
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (!ec && size > fileCap_) {
    in.seekg(static_cast<std::streamoff>(size - fileCap_));
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  std::uintmax_t budget = fileCap_;
  for (std::string line; budget > 0 && std::getline(in, line);) {
    // The extra 1 is the newline getline removed. The min stops the unsigned budget from wrapping
    // when the last line is longer than what remains; that line is still parsed.
    budget -= std::min<std::uintmax_t>(budget, line.size() + 1);
    auto j = nlohmann::ordered_json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object() || !j.contains("name") || !j["name"].is_string()) continue;
    Event e;
    e.name = j["name"].get<std::string>();
    // The parser stores non-negative integers as unsigned, so ordinary times take the second
    // branch and negative ones this one. A missing, non-integer or too large time leaves 0.
    if (j.contains("time") && j["time"].is_number_integer() && !j["time"].is_number_unsigned())
      e.timeMillis = j["time"].get<std::int64_t>();
    else if (j.contains("time") && j["time"].is_number_unsigned() &&
             j["time"].get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX))
      e.timeMillis = static_cast<std::int64_t>(j["time"].get<std::uint64_t>());
    e.params = j.contains("params") && j["params"].is_object() ? j["params"] : nlohmann::ordered_json::object();
    events.push_back(std::move(e));
  }
}

}  // namespace hummbox::analytics
