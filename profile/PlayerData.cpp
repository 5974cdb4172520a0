/*
 * Builds a profile by aggregate initialization, so the argument order must match the member order
 * of PlayerData; apart from the blank skin fallback, values are stored unchecked.
 */
#include "profile/PlayerData.h"

#include "platform/engine/Text.h"

namespace hummbox::profile {

PlayerData PlayerData::Make(std::string playerName, std::int32_t playerTickets, std::int32_t playerCoins,
                            std::string_view selectedSkin, std::vector<std::string> ownedSkins) {
  return PlayerData{std::move(playerName), playerTickets, playerCoins,
                    engine::text::IsBlank(selectedSkin) ? std::string("Pabu") : std::string(selectedSkin),
                    std::move(ownedSkins)};
}

}  // namespace hummbox::profile
