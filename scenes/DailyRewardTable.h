// DailyRewardTable: the designer's seven-day reward table, day 1 first — what each claim of the
// cycle grants. The start scene hands it to the DailyRewardsManager, which checks it at load.
//
// Needs: profile/DailyReward.
#pragma once

#include <optional>
#include <vector>

#include "profile/DailyReward.h"

namespace hummbox::scenes {

std::vector<std::optional<profile::DailyReward>> DailyRewardTable();

}  // namespace hummbox::scenes
