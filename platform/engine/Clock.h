// Clock: where a device reads the time. The real clocks read the machine; the manual ones are
// stepped by tests and in-process parties, so that a whole match is deterministic.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace hummbox::engine {

// Monotonic seconds.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() const = 0;
};

class SteadyClock final : public Clock {
 public:
  double Now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  }
};

class ManualClock final : public Clock {
 public:
  double Now() const override { return now_; }
  void Advance(double seconds) { now_ += seconds; }
  void Set(double seconds) { now_ = seconds; }

 private:
  double now_ = 0;
};

// UTC wall time in microseconds since 1970-01-01.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::int64_t UnixMicros() const = 0;
  // Minutes east of UTC for local time.
  virtual int LocalOffsetMinutes() const { return 0; }

  std::int64_t UnixSeconds() const;
  // 100-ns ticks since 0001-01-01 00:00 UTC.
  std::int64_t UtcTicks() const { return UnixMicros() * 10 + kUnixEpochTicks; }
  std::int64_t LocalTicks() const { return UtcTicks() + std::int64_t{LocalOffsetMinutes()} * 60 * 10'000'000; }

  static constexpr std::int64_t kUnixEpochTicks = 621'355'968'000'000'000;
};

class SystemWallClock final : public WallClock {
 public:
  std::int64_t UnixMicros() const override;
  int LocalOffsetMinutes() const override;
};

// Wall time that starts at a set moment and follows a (manual) monotonic clock.
class ManualWallClock final : public WallClock {
 public:
  ManualWallClock(std::int64_t startUnixSeconds, std::shared_ptr<const Clock> follow)
      : startMicros_(startUnixSeconds * 1'000'000), follow_(std::move(follow)), origin_(follow_ ? follow_->Now() : 0) {}
  std::int64_t UnixMicros() const override;
  void SetUnixSeconds(std::int64_t s) {
    startMicros_ = s * 1'000'000;
    origin_ = follow_ ? follow_->Now() : 0;
  }
  void AdvanceSeconds(double s) { startMicros_ += static_cast<std::int64_t>(s * 1e6); }
  void SetLocalOffsetMinutes(int m) { offset_ = m; }
  int LocalOffsetMinutes() const override { return offset_; }

 private:
  std::int64_t startMicros_;
  std::shared_ptr<const Clock> follow_;
  double origin_;
  int offset_ = 0;
};

}  // namespace hummbox::engine
