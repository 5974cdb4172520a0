// PlayerData: the in-memory profile of the local player, as PlayerDataManager holds it. A new
// value is a new player's profile.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hummbox::profile {

struct PlayerData {
  std::string PlayerName = "Player";  // already sanitized
  std::int32_t PlayerTickets = 5;
  std::int32_t PlayerCoins = 0;
  std::string SelectedSkin = "Pabu";
  std::vector<std::string> OwnedSkins = {"Pabu"};  // in stored order; new ones are appended

  // A profile of these values; a blank selection becomes "Pabu".
  static PlayerData Make(std::string playerName, std::int32_t playerTickets, std::int32_t playerCoins,
                         std::string_view selectedSkin, std::vector<std::string> ownedSkins);
};

}  // namespace hummbox::profile
