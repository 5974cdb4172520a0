/*
 * Reads microseconds since 1970 from the machine or from a start moment plus a followed clock's
 * progress, and derives whole seconds from them.
 */
#include "platform/engine/Clock.h"

#include <cmath>
#include <ctime>

namespace hummbox::engine {

std::int64_t WallClock::UnixSeconds() const {
  std::int64_t us = UnixMicros();
  // Rounds down before 1970 too, where plain division would round toward zero: -1 µs gives
  // -(1'000'000 / 1'000'000) = -1.
  return us >= 0 ? us / 1'000'000 : -((-us + 999'999) / 1'000'000);
}

std::int64_t SystemWallClock::UnixMicros() const {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int SystemWallClock::LocalOffsetMinutes() const {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return static_cast<int>(local.tm_gmtoff / 60);
}

std::int64_t ManualWallClock::UnixMicros() const {
  double elapsed = follow_ ? follow_->Now() - origin_ : 0;
  return startMicros_ + static_cast<std::int64_t>(std::llround(elapsed * 1e6));
}

}  // namespace hummbox::engine
