#include "scenes/DailyRewardTable.h"

namespace hummbox::scenes {

std::vector<std::optional<profile::DailyReward>> DailyRewardTable() {
  using profile::DailyReward;
  // Coins and tickets take turns, growing through the week; the seventh day gives both.
  return {DailyReward(10, 0), DailyReward(0, 2), DailyReward(15, 0), DailyReward(0, 3),
          DailyReward(20, 0), DailyReward(0, 4), DailyReward(30, 5)};
}

}  // namespace hummbox::scenes
