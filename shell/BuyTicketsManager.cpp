/*
 * Turns card and buy-button presses into coin-for-ticket trades against the player profile. The
 * selected index is the shared state: it picks the offer, and that offer's price decides whether
 * the buy button is usable. The button is refreshed on selection, when the profile reports its
 * data loaded, and after a trade attempt that does not throw.
 */
#include "shell/BuyTicketsManager.h"

#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "platform/tween/Tweens.h"
#include "profile/PlayerDataManager.h"
#include "services/AudioManager.h"

namespace hummbox::shell {

using profile::PlayerDataManager;

void BuyTicketsManager::Start() {
  if (ui::Button* buy = m_BuyTicketsButton.Get()) buy->onClick.AddListener([this] { OnBuyTicketsButtonClicked(); });
  // The index is captured by value, so each listener keeps its own card number after the loop
  // ends.
  for (std::size_t i = 0; i < m_TicketsCardsButton.size(); ++i)
    if (ui::Button* card = m_TicketsCardsButton[i].Get())
      card->onClick.AddListener([this, i] { SelectTicketCard(static_cast<std::int32_t>(i)); });
  SelectTicketCard(0);
  if (PlayerDataManager* owner = PlayerDataManager::Instance()) {
    // The owner is remembered so that OnDestroy unsubscribes from this same object, and skips the
    // step if it has gone by then.
    subscribedOwner_ = owner;
    dataLoaded_ = owner->DataLoaded.Subscribe([this] { CheckCoins(); });
  }
}

void BuyTicketsManager::OnDestroy() {
  if (PlayerDataManager* owner = subscribedOwner_.Get()) owner->DataLoaded.Unsubscribe(dataLoaded_);
}

void BuyTicketsManager::SelectTicketCard(std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(m_TicketsCardsButton.size())) {
    device().log().Warning("Invalid ticket card index selected.");
    return;
  }
  auto scale = [](ui::Button* card, float to) {
    if (card)
      tween::ScaleTo(card->gameObject(), {to, to, to}, kCardScaleSeconds).SetEase(tween::Ease::InOutSine).SetLoops(1);
  };
  for (const auto& card : m_TicketsCardsButton) scale(card.Get(), kUnselectedScale);
  selectedTicketCardIndex = index;
  scale(m_TicketsCardsButton[static_cast<std::size_t>(index)].Get(), 1);
  CheckCoins();
}

// Null while the index is -1 or past the last offer; index 2 gives 18 coins for 4 tickets.
const BuyTicketsManager::Offer* BuyTicketsManager::SelectedOffer() const {
  if (selectedTicketCardIndex < 0 || selectedTicketCardIndex >= static_cast<std::int32_t>(kOffers.size()))
    return nullptr;
  return &kOffers[static_cast<std::size_t>(selectedTicketCardIndex)];
}

// With 10 coins, cards 0 and 1 (prices 5 and 10) enable the button and card 2 (18) disables it.
// Without an offer or a profile the button keeps its state.
void BuyTicketsManager::CheckCoins() {
  const Offer* offer = SelectedOffer();
  PlayerDataManager* owner = PlayerDataManager::Instance();
  if (!offer || !owner) return;
  if (ui::Button* buy = m_BuyTicketsButton.Get()) buy->SetInteractable(owner->PlayerCoins() >= offer->price);
}

bool BuyTicketsManager::BuyTicket() {
  const Offer* offer = SelectedOffer();
  PlayerDataManager* owner = PlayerDataManager::Instance();
  if (!offer || !owner) return true;
  try {
    // The coins are checked again here: they may have dropped elsewhere since the button was
    // last refreshed, and a short balance must not buy the full offer.
    bool exchanged = owner->TryExchangeCoinsForTickets(offer->price, offer->tickets);
    // The balance may now be below the price: 12 coins less 10 leaves 2, too few for a second
    // purchase.
    CheckCoins();
    return exchanged;
  } catch (const engine::InvalidOperationException& e) {
    device().log().Warning(std::string("[BuyTicketsManager] ") + e.what());
    return false;
  }
}

void BuyTicketsManager::OnBuyTicketsButtonClicked() {
  if (!BuyTicket()) return;
  services::AudioManager* audio = services::AudioManager::Instance();
  if (audio && m_BuyTicketSound)
    audio->PlayAudioClip(m_BuyTicketSound.Get(), services::AudioManager::AudioType::UI, 1.0f);
}

}  // namespace hummbox::shell
