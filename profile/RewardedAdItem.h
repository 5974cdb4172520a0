// RewardedAdItem: one free item of the rewarded-ad screen, as the designer sets it up — its key,
// the object shown while it can be taken, the button that starts its advertisement, its cool-down
// and what it grants — plus what RewardedAdsItemsManager keeps of it while it runs.
//
// Needs: platform/engine (GameObject handles), platform/ui (Button, UiEvent).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiEvent.h"

namespace hummbox::profile {

struct RewardedAdItem {
  std::string saveId;                             // unique, non-blank; names the preferences entry
  engine::Handle<engine::GameObject> itemObject;  // shown while the item can be taken
  engine::Handle<ui::Button> itemButton;          // starts the advertisement
  float cooldownSeconds = 60;                     // after a grant; a negative value counts as 0
  ui::UiEvent<> onRewardGranted;                  // run once per grant

  // Runtime only.
  std::int64_t cooldownEndUtcTicks = 0;       // UTC ticks (100 ns since 0001-01-01); 0: none
  std::optional<ui::ListenerId> clickAction;  // the handler added to itemButton
};

}  // namespace hummbox::profile
