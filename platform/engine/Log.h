// Log: one line per event at information, warning or error level. Every device keeps its own
// capture, which tests read; real runs also echo to standard error.
#pragma once

#include <cstddef>
#include <deque>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace hummbox::engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  // Logs a caught failure whole ("Kind: message") at error level.
  void Exception(const std::exception_ptr& error);
  void Exception(const std::exception& error);
  void Write(LogLevel level, std::string_view text);

  const std::deque<LogEntry>& Entries() const { return entries_; }
  // Texts of the captured lines at one level, oldest first.
  std::vector<std::string> Lines(LogLevel level) const;
  bool Contains(std::string_view text) const;
  bool ContainsPrefix(std::string_view prefix) const;
  std::size_t Count(std::string_view text) const;
  void Clear() { entries_.clear(); }

  void SetEcho(bool echo) { echo_ = echo; }
  void SetPrefix(std::string prefix) { prefix_ = std::move(prefix); }
  // At most this many lines are kept; the oldest go first.
  void SetCaptureLimit(std::size_t limit) { limit_ = limit; }

 private:
  std::deque<LogEntry> entries_;
  std::size_t limit_ = 200000;
  bool echo_ = false;
  std::string prefix_;
};

// The current device's log (standard error when no device is current).
void LogInfo(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
void LogException(const std::exception_ptr& error);
void LogException(const std::exception& error);

}  // namespace hummbox::engine
