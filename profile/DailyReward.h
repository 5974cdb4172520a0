// DailyReward: one row of the seven-day reward table — the coins and tickets a claim of that day
// grants — with the text the screens show for it ("10 coins", "2 tickets", "30 coins + 5 tickets").
//
// Needs: platform/engine (Text).
#pragma once

#include <cstdint>
#include <string>

namespace hummbox::profile {

struct DailyReward {
  std::int32_t Coins = 0;    // designer minimum 0
  std::int32_t Tickets = 0;  // designer minimum 0

  DailyReward() = default;
  DailyReward(std::int32_t coins, std::int32_t tickets) : Coins(coins), Tickets(tickets) {}

  std::string Description() const;
  // Neither part below 0 and not both 0.
  bool IsValid() const { return Coins >= 0 && Tickets >= 0 && (Coins != 0 || Tickets != 0); }
  friend bool operator==(const DailyReward&, const DailyReward&) = default;
};

}  // namespace hummbox::profile
