// PlayerDataManager: the owner of the local player's profile (name, tickets, coins, skins), one
// long-lived Instance per device that survives scene loads. Others read and change the profile
// only through it.
//
// Partial: this is the least the match needs. The profile is held in memory and made ready with
// Load (the cloud load, saves, sign-in, daily rewards and migration come with the profile
// issue, which fills in this same file). Reads work before loading, with the defaults below.
//
// Needs: platform/engine (Component, Event, Exceptions).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "profile/PlayerData.h"

namespace hummbox::profile {

class PlayerDataManager : public engine::Component {
 public:
  // The device's profile owner, or none.
  static PlayerDataManager* Instance();

  bool IsReady() const { return ready_; }
  const std::optional<PlayerData>& Data() const { return data_; }

  // Stands in for the cloud load: takes `data` as the loaded profile. The first load raises
  // TicketsChanged, CoinsChanged, then DataLoaded; later ones raise DataLoaded only.
  void Load(PlayerData data);

  std::string PlayerName() const;         // "Player" without data or with a blank name
  std::int32_t PlayerTickets() const;     // 5 without data
  std::int32_t PlayerCoins() const;       // 0 without data
  std::string SelectedSkinId() const;     // "Pabu" without data or with a blank selection
  // False while not ready; else true without data or with more than 0 tickets.
  bool HasTicket() const;

  // Each change needs a ready profile: otherwise InvalidOperationException.
  void SetPlayerName(std::string_view name);
  void SetPlayerTickets(std::int32_t tickets);  // stores max(0, tickets), raises TicketsChanged
  void SetPlayerCoins(std::int32_t coins);      // stores max(0, coins), raises CoinsChanged
  // False (nothing spent) for an amount below 1 or more than the balance.
  bool TrySpendTickets(std::int32_t amount);
  // Never fails: false before loading, for a blank id, or when the id is not owned.
  bool IsSkinOwned(std::string_view skinId) const;
  // False (with a warning) for an unowned skin; true and stored otherwise.
  bool SetSelectedSkin(std::string_view skinId);

  engine::Event<> DataLoaded;
  engine::Event<std::int32_t> TicketsChanged;
  engine::Event<std::int32_t> CoinsChanged;

  // Blank: "Player"; else trimmed and cut to its first 20 UTF-16 code units.
  static std::string SanitizePlayerName(std::string_view name);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void RequireReady() const;
  std::optional<PlayerData> data_;
  bool ready_ = false;
  bool loadedOnce_ = false;
};

}  // namespace hummbox::profile
