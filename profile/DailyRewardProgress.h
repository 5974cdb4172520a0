// DailyRewardProgress: how far the player is through the daily rewards — claims so far and the
// earliest moment (Unix seconds, UTC) of the next one.
#pragma once

#include <cstdint>

namespace hummbox::profile {

struct DailyRewardProgress {
  // The last second of the year 9999: no stored moment lies beyond it.
  static constexpr std::int64_t kLastUnixSecond = 253402300799;

  std::int64_t TotalClaims = 0;
  std::int64_t NextAvailableUnixSeconds = 0;

  bool IsValid() const {
    return TotalClaims >= 0 && NextAvailableUnixSeconds >= 0 && NextAvailableUnixSeconds <= kLastUnixSecond;
  }
  friend bool operator==(const DailyRewardProgress&, const DailyRewardProgress&) = default;
};

}  // namespace hummbox::profile
