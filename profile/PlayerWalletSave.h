// PlayerWalletSave: the profile's cloud record "PlayerWalletV1" — one JSON object whose members
// carry these names in this order. Reading takes the members present (a missing one keeps its
// default, null reads as none) and refuses a member of the wrong kind rather than guess.
//
// Needs: nlohmann/json, profile/DailyRewardProgress.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "profile/DailyRewardProgress.h"

namespace hummbox::profile {

struct PlayerWalletSave {
  std::optional<std::string> PlayerName;
  std::int32_t PlayerTickets = 0;
  std::int32_t PlayerCoins = 0;
  std::optional<std::string> SelectedSkin = "Pabu";
  std::optional<std::vector<std::optional<std::string>>> OwnedSkins = std::vector<std::optional<std::string>>{};
  // Kept as read, to be written back unchanged.
  std::optional<std::vector<std::optional<std::string>>> GrantedTransactions =
      std::vector<std::optional<std::string>>{};
  std::optional<DailyRewardProgress> DailyRewards = DailyRewardProgress{};

  nlohmann::ordered_json ToJson() const;
  // InvalidDataException for a member of the wrong kind: a number that is not an integer of its
  // range, a text that is not a string, a list that is not an array of strings.
  static PlayerWalletSave FromJson(const nlohmann::ordered_json& object);
};

}  // namespace hummbox::profile
