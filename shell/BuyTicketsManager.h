// BuyTicketsManager: the coins-to-tickets exchange on the buy-tickets panel — four cards, each a
// fixed offer of tickets for coins, one of them selected (grown, the others shrunk), and one buy
// button that is usable when the coins cover the selected card's price. A press checks the
// coins again and trades them as one change of the profile, then plays the buy sound (not when
// nothing was traded).
//
// Needs: profile/PlayerDataManager, services/AudioManager, platform/ui (Button), platform/tween.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"

namespace hummbox::profile {
class PlayerDataManager;
}

namespace hummbox::shell {

class BuyTicketsManager : public engine::Component {
 public:
  struct Offer {
    std::int32_t price;    // coins
    std::int32_t tickets;  // given for them
  };
  static constexpr std::array<Offer, 4> kOffers{{{5, 1}, {10, 2}, {18, 4}, {36, 8}}};
  static constexpr float kCardScaleSeconds = 0.2f;
  static constexpr float kUnselectedScale = 0.9f;

  std::vector<engine::Handle<ui::Button>> m_TicketsCardsButton;
  engine::Handle<ui::Button> m_BuyTicketsButton;
  engine::Handle<audio::AudioClip> m_BuyTicketSound;
  std::int32_t selectedTicketCardIndex = -1;

  void SelectTicketCard(std::int32_t index);
  void OnBuyTicketsButtonClicked();
  void CheckCoins();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  const Offer* SelectedOffer() const;
  // False when nothing was traded: short of coins, or a profile that cannot take changes now.
  bool BuyTicket();

  engine::Handle<profile::PlayerDataManager> subscribedOwner_;
  engine::SubscriptionId dataLoaded_{};
};

}  // namespace hummbox::shell
