/*
 * Builds one slot for each entry of kOffers and gives the manager a matching record: the card and
 * button to work with, and a callback that credits the tickets once a reward is granted.
 */
#include "scenes/RewardedItemsSection.h"

#include <string>

#include "platform/engine/Object.h"
#include "scenes/ScreenKit.h"
#include "scenes/SettingsControls.h"

namespace hummbox::scenes {

namespace {

using engine::GameObject;

struct Offer {
  const char* saveId;
  const char* caption;
  const char* slotText;
  int tickets;
  float cooldownSeconds;
};

// The texts are plain literals, not derived from the numbers beside them: 600 seconds has to read
// as 10 min, and a caption has to name its own ticket count.
constexpr Offer kOffers[] = {
    {"free_ticket_small", "+1 ticket", "Back in 10 min", 1, 600},
    {"free_ticket_large", "+2 tickets", "Back in 1 hour", 2, 3600},
};

}  // namespace

profile::RewardedAdsItemsManager* BuildRewardedItemsSection(GameObject* box) {
  GameObject* section = Box(box, "FreeTickets", kBox, kBottom, {0, 225}, {860, 250});
  Text(section, "Caption", "FREE TICKETS", 34, kMuted, kTop, {0, -14}, {600, 50});
  auto* manager = section->AddComponent<profile::RewardedAdsItemsManager>();
  engine::Handle<profile::RewardedAdsItemsManager> owner = manager;

  // Slots are 390 wide and step by 410, so x is -205 and then 205, with 20 between them; a third
  // offer needs a new start and narrower slots.
  float x = -205;
  for (const Offer& offer : kOffers) {
    GameObject* slot = Node(section, std::string(offer.saveId) + "Slot", kBottom, {x, 20}, {390, 160});
    // Sits on the slot, not on the card, so it stays when the card is hidden.
    Text(slot, "BackSoon", offer.slotText, 38, kMuted, kCenter, {0, 0}, {380, 60});
    GameObject* card = Box(slot, "Card", {0.16f, 0.18f, 0.26f, 1}, kCenter, {0, 0}, {390, 160});
    Text(card, "Watch", "Watch an ad", 30, kMuted, kTop, {0, -10}, {370, 44});
    ui::Button* button =
        FeltButton(card, std::string(offer.saveId) + "Button", offer.caption, kGreen, kBottom, {0, 12}, {350, 96}, 46);

    profile::RewardedAdItem item;
    item.saveId = offer.saveId;
    item.itemObject = card;
    item.itemButton = button;
    item.cooldownSeconds = offer.cooldownSeconds;
    const int tickets = offer.tickets;
    // Runs after this loop has ended, so it holds its own count and a handle; if the manager is
    // gone by then, nothing is credited.
    item.onRewardGranted.AddListener([owner, tickets] {
      if (auto* m = owner.Get()) m->GetFreeTickets(tickets);
    });
    manager->rewardedAdItems.push_back(std::move(item));
    x += 410;
  }
  return manager;
}

}  // namespace hummbox::scenes
