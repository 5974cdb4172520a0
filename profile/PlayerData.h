// PlayerData: the in-memory profile of the local player.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hummbox::profile {

struct PlayerData {
  std::string PlayerName = "Player";
  std::int32_t PlayerTickets = 5;
  std::int32_t PlayerCoins = 0;
  std::string SelectedSkin = "Pabu";
  std::vector<std::string> OwnedSkins = {"Pabu"};
};

}  // namespace hummbox::profile
