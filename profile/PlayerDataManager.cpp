#include "profile/PlayerDataManager.h"

#include <algorithm>

#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"

namespace hummbox::profile {

namespace text = engine::text;

PlayerDataManager* PlayerDataManager::Instance() { return engine::CurrentInstance<PlayerDataManager>(); }

void PlayerDataManager::Awake() { engine::ClaimPersistentInstance(this); }

void PlayerDataManager::OnDestroy() { device().ClearInstance(this); }

void PlayerDataManager::Load(PlayerData data) {
  if (std::find(data.OwnedSkins.begin(), data.OwnedSkins.end(), "Pabu") == data.OwnedSkins.end())
    data.OwnedSkins.insert(data.OwnedSkins.begin(), "Pabu");
  data_ = std::move(data);
  ready_ = true;
  if (!loadedOnce_) {
    loadedOnce_ = true;
    TicketsChanged.Invoke(PlayerTickets());
    CoinsChanged.Invoke(PlayerCoins());
  }
  DataLoaded.Invoke();
}

std::string PlayerDataManager::PlayerName() const {
  return data_ && !data_->PlayerName.empty() ? data_->PlayerName : std::string("Player");
}
std::int32_t PlayerDataManager::PlayerTickets() const { return data_ ? data_->PlayerTickets : 5; }
std::int32_t PlayerDataManager::PlayerCoins() const { return data_ ? data_->PlayerCoins : 0; }
std::string PlayerDataManager::SelectedSkinId() const {
  return data_ && !text::IsBlank(data_->SelectedSkin) ? data_->SelectedSkin : std::string("Pabu");
}
bool PlayerDataManager::HasTicket() const { return ready_ && (!data_ || data_->PlayerTickets > 0); }

void PlayerDataManager::RequireReady() const {
  if (!ready_) throw engine::InvalidOperationException("Player data is not loaded yet.");
}

void PlayerDataManager::SetPlayerName(std::string_view name) {
  RequireReady();
  data_->PlayerName = SanitizePlayerName(name);
}

void PlayerDataManager::SetPlayerTickets(std::int32_t tickets) {
  RequireReady();
  data_->PlayerTickets = std::max(0, tickets);
  TicketsChanged.Invoke(data_->PlayerTickets);
}

void PlayerDataManager::SetPlayerCoins(std::int32_t coins) {
  RequireReady();
  data_->PlayerCoins = std::max(0, coins);
  CoinsChanged.Invoke(data_->PlayerCoins);
}

bool PlayerDataManager::TrySpendTickets(std::int32_t amount) {
  if (!ready_ || !data_ || amount < 1 || data_->PlayerTickets < amount) return false;
  data_->PlayerTickets -= amount;
  TicketsChanged.Invoke(data_->PlayerTickets);
  return true;
}

bool PlayerDataManager::IsSkinOwned(std::string_view skinId) const {
  if (!data_ || text::IsBlank(skinId)) return false;
  return std::find(data_->OwnedSkins.begin(), data_->OwnedSkins.end(), skinId) != data_->OwnedSkins.end();
}

bool PlayerDataManager::SetSelectedSkin(std::string_view skinId) {
  RequireReady();
  if (!IsSkinOwned(skinId)) {
    device().log().Warning("[PlayerDataManager] Cannot select unowned skin '" + std::string(skinId) + "'.");
    return false;
  }
  data_->SelectedSkin = std::string(skinId);
  return true;
}

std::string PlayerDataManager::SanitizePlayerName(std::string_view name) {
  if (text::IsBlank(name)) return "Player";
  std::u16string units = text::ToUtf16(text::Trim(name));
  if (units.size() > 20) units.resize(20);
  return text::ToUtf8(units);
}

}  // namespace hummbox::profile
