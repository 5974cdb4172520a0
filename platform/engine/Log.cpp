#include "platform/engine/Log.h"

#include <cstdio>

#include "platform/engine/Device.h"
#include "platform/engine/EnumNames.h"
#include "platform/engine/Exceptions.h"

namespace hummbox::engine {

namespace {
const char* LevelName(LogLevel level) {
  static constexpr std::string_view kNames[] = {"info", "warning", "error"};  // literals: zero-ended
  return EnumName(kNames, level, "?").data();
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
  if (echo_) {
    std::fprintf(stderr, "%s%s: %.*s\n", prefix_.c_str(), LevelName(level), static_cast<int>(text.size()), text.data());
  }
  if (limit_ == 0) return;
  entries_.push_back({level, std::string(text)});
  while (entries_.size() > limit_) entries_.pop_front();
}

void Log::Exception(const std::exception_ptr& error) { Error(DescribeException(error)); }
void Log::Exception(const std::exception& error) { Error(DescribeException(error)); }

std::vector<std::string> Log::Lines(LogLevel level) const {
  std::vector<std::string> out;
  for (const auto& e : entries_)
    if (e.level == level) out.push_back(e.text);
  return out;
}

bool Log::Contains(std::string_view text) const { return Count(text) > 0; }

bool Log::ContainsPrefix(std::string_view prefix) const {
  for (const auto& e : entries_)
    if (std::string_view(e.text).substr(0, prefix.size()) == prefix) return true;
  return false;
}

std::size_t Log::Count(std::string_view text) const {
  std::size_t n = 0;
  for (const auto& e : entries_)
    if (e.text == text) ++n;
  return n;
}

namespace {
void WriteCurrent(LogLevel level, std::string_view text) {
  if (Device* d = Device::CurrentOrNull()) {
    d->log().Write(level, text);
  } else {
    std::fprintf(stderr, "%s: %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  }
}
}  // namespace

void LogInfo(std::string_view text) { WriteCurrent(LogLevel::Info, text); }
void LogWarning(std::string_view text) { WriteCurrent(LogLevel::Warning, text); }
void LogError(std::string_view text) { WriteCurrent(LogLevel::Error, text); }
void LogException(const std::exception_ptr& error) { WriteCurrent(LogLevel::Error, DescribeException(error)); }
void LogException(const std::exception& error) { WriteCurrent(LogLevel::Error, DescribeException(error)); }

std::string MessageOf(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown failure.";
  }
}

std::string DescribeException(const std::exception& error) {
  if (auto* ours = dynamic_cast<const engine::Exception*>(&error)) {
    return std::string(ours->KindName()) + ": " + ours->what();
  }
  return std::string("Exception: ") + error.what();
}

std::string DescribeException(const std::exception_ptr& error) {
  if (!error) return {};
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return DescribeException(e);
  } catch (...) {
    return "Exception: Unknown failure.";
  }
}

}  // namespace hummbox::engine
