// RewardedItemsSection: the designer data of the "Free tickets" section of the tickets panel —
// two items, each a card with a button that plays a rewarded advertisement for tickets (one
// ticket every 10 minutes, two every hour), wired into a RewardedAdsItemsManager. While an item
// cools down its card is hidden and the slot says when to come back.
//
//   scenes::BuildRewardedItemsSection(ticketsBox);   // the tickets panel's box
//
// Needs: profile/RewardedAdsItemsManager, scenes/ScreenKit, scenes/SettingsControls (the
// buttons' feel).
#pragma once

#include "platform/engine/GameObject.h"
#include "profile/RewardedAdsItemsManager.h"

namespace hummbox::scenes {

// Builds the section at the bottom of the panel's `box`, over its close button.
profile::RewardedAdsItemsManager* BuildRewardedItemsSection(engine::GameObject* box);

}  // namespace hummbox::scenes
