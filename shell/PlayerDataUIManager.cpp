/*
 * Mirrors the player profile into the name field and balance labels, and sends name edits back to
 * it. Enabling resets the widgets to their pending state, subscribes to the profile's events and
 * fills in the values if they are already there. Disabling undoes the subscriptions, so each
 * enable starts afresh.
 */
#include "shell/PlayerDataUIManager.h"

#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::shell {

using profile::PlayerDataManager;

void PlayerDataUIManager::OnEnable() {
  if (ui::InputField* field = m_PlayerNameInputField.Get()) {
    field->SetInteractable(false);
    // Set without notifying, so that filling the field from code is not taken for a change by the
    // user.
    field->SetTextWithoutNotify("");
    endEdit_ = field->onEndEdit.AddListener([this](const std::string& t) { OnNameEdited(t); });
  }
  if (ui::Label* label = m_PlayerCoinsText.Get()) label->SetText(kPending);
  if (ui::Label* label = m_PlayerTicketsText.Get()) label->SetText(kPending);
  PlayerDataManager* owner = PlayerDataManager::Instance();
  // The handle keeps the exact owner subscribed to below, so OnDisable does not depend on what
  // Instance() returns by then.
  m_PlayerDataManager = owner;
  if (!owner) {
    device().log().Error("[PlayerDataUIManager] Add an active PlayerDataManager to the startup scene.");
    return;
  }
  loaded_ = owner->DataLoaded.Subscribe([this] { RefreshUI(); });
  tickets_ = owner->TicketsChanged.Subscribe([this](std::int32_t tickets) {
    if (ui::Label* label = m_PlayerTicketsText.Get()) label->SetText(std::to_string(tickets));
  });
  coins_ = owner->CoinsChanged.Subscribe([this](std::int32_t coins) {
    if (ui::Label* label = m_PlayerCoinsText.Get()) label->SetText(std::to_string(coins));
  });
  noTicket_ = owner->NotEnoughTickets.Subscribe(
      [this] { device().log().Warning("[PlayerDataUIManager] Not enough tickets to play."); });
  // The profile may have finished loading before this subscription, in which case waiting for
  // DataLoaded would leave the pending texts standing.
  if (owner->IsReady()) RefreshUI();
}

void PlayerDataUIManager::OnDisable() {
  // The removals match the registrations in OnEnable; without them, a second enable would leave
  // two listeners handling each event.
  if (ui::InputField* field = m_PlayerNameInputField.Get()) field->onEndEdit.RemoveListener(endEdit_);
  if (PlayerDataManager* owner = m_PlayerDataManager.Get()) {
    owner->DataLoaded.Unsubscribe(loaded_);
    owner->TicketsChanged.Unsubscribe(tickets_);
    owner->CoinsChanged.Unsubscribe(coins_);
    owner->NotEnoughTickets.Unsubscribe(noTicket_);
  }
  m_PlayerDataManager = nullptr;
}

void PlayerDataUIManager::RefreshUI() {
  PlayerDataManager* owner = m_PlayerDataManager.Get();
  // Until the profile is ready, the name field stays locked and the labels keep their pending
  // text.
  if (!owner || !owner->IsReady()) return;
  if (ui::InputField* field = m_PlayerNameInputField.Get()) {
    field->SetTextWithoutNotify(owner->PlayerName());
    field->SetInteractable(true);
  }
  if (ui::Label* label = m_PlayerTicketsText.Get()) label->SetText(std::to_string(owner->PlayerTickets()));
  if (ui::Label* label = m_PlayerCoinsText.Get()) label->SetText(std::to_string(owner->PlayerCoins()));
}

void PlayerDataUIManager::OnNameEdited(const std::string& text) {
  PlayerDataManager* owner = m_PlayerDataManager.Get();
  if (!owner || !owner->IsReady()) return;
  try {
    owner->SetPlayerName(text);
  } catch (const engine::InvalidOperationException& e) {
    device().log().Warning(std::string("[PlayerDataUIManager] ") + e.what());
  }
  // This runs after a refused change too, so the field falls back to the name the profile still
  // holds instead of showing the rejected text.
  if (ui::InputField* field = m_PlayerNameInputField.Get()) field->SetTextWithoutNotify(owner->PlayerName());
}

}  // namespace hummbox::shell
