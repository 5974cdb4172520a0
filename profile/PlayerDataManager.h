// PlayerDataManager: the owner of the local player's profile — name, ticket and coin balances,
// selected and owned skins, daily-reward progress — one long-lived Instance per device, kept
// across scene loads. Others read and change the profile only through it.
//
// At creation it starts the one shared load: it waits for the device's sign-in, reads the cloud
// record "PlayerWalletV1" (or builds it from the older keys, and saves it), and checks the whole
// record before taking any of it, so a record it refuses stays on the server untouched. Each
// change applies at once, counts as a new revision and starts a background save of the whole
// record; saves run one at a time under a one-slot lock, so a burst of changes ends in one save
// of the latest state. A failed background save stays pending and is tried again after a growing
// pause, and once more when the game pauses, loses focus or quits. Every change and save first
// checks that the account whose profile was loaded is still the one signed in.
//
//   co_await PlayerDataManager::Instance()->InitializeAsync();
//   profile.SetPlayerCoins(std::int64_t{profile.PlayerCoins()} + score);  // saturates, never wraps
//
// Needs: platform/engine (Component, AsyncLock, Event, Task), platform/sessions (OnlineServices:
// the cloud store), services/AuthenticationManager (the shared sign-in).
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cloud/CloudStore.h"
#include "platform/engine/AsyncLock.h"
#include "platform/engine/Component.h"
#include "platform/engine/Device.h"
#include "platform/engine/Event.h"
#include "platform/engine/Task.h"
#include "profile/CharacterSkin.h"
#include "profile/DailyRewardProgress.h"
#include "profile/PlayerData.h"
#include "profile/PlayerWalletSave.h"

namespace hummbox::profile {

class PlayerDataManager : public engine::Component {
 public:
  static constexpr const char* WALLET_KEY = "PlayerWalletV1";
  static constexpr const char* PLAYER_NAME_KEY = "PlayerName";  // older keys: read, never written
  static constexpr const char* PLAYER_TICKETS_KEY = "PlayerTickets";
  static constexpr const char* PLAYER_COINS_KEY = "PlayerCoins";
  static constexpr const char* DEFAULT_PLAYER_NAME = "Player";
  static constexpr std::int32_t DEFAULT_PLAYER_TICKETS = 5;
  static constexpr std::int32_t DEFAULT_PLAYER_COINS = 0;
  static constexpr const char* DEFAULT_SKIN = "Pabu";
  static constexpr std::size_t MaxNameUnits = 20;  // UTF-16 code units

  // The device's profile owner, or none.
  static PlayerDataManager* Instance();

  // A load has completed for the signed-in account; never false again.
  bool IsReady() const { return ready_; }
  const std::optional<PlayerData>& Data() const { return data_; }

  // Reads answer before loading too, with a new player's values.
  std::string PlayerName() const;      // "Player" without data
  std::int32_t PlayerTickets() const;  // 5 without data
  std::int32_t PlayerCoins() const;    // 0 without data
  std::string SelectedSkinId() const;  // "Pabu" without data or with a blank selection
  CharacterSkin SelectedSkin() const;  // the selection by ParseSkin
  std::vector<std::string> OwnedSkinIds() const;
  // False while not ready; else true without data or with more than 0 tickets.
  bool HasTicket() const;

  // The one shared load; a completed task once loaded (after the ready check, which can throw).
  engine::Task<void> InitializeAsync();

  // Changes need a ready profile under the loaded account: otherwise InvalidOperationException.
  void SetPlayerName(std::string_view playerName);  // sanitized; no event
  // Stores the value bounded to 0..2147483647 (so a sum made in 64 bits saturates), saves, and
  // raises the balance's event, also when nothing changed.
  void SetPlayerTickets(std::int64_t playerTickets);
  void SetPlayerCoins(std::int64_t playerCoins);
  void Add100Coins();
  // False (no event) before loading; spends max(0, amount) when there are enough tickets, else
  // raises NotEnoughTickets and answers false.
  bool TrySpendTickets(std::int32_t amount);
  DailyRewardProgress GetDailyRewardProgress() const;
  // The profile side of a daily reward: grants once per expected claim count, saves, and
  // completes only once the cloud has the record.
  engine::Task<void> ClaimDailyRewardAsync(std::int64_t expectedTotalClaims, std::int32_t coins, std::int32_t tickets);
  // One save run: saves until the cloud holds the latest revision.
  engine::Task<void> SavePlayerDataAsync();
  // A change has not reached the cloud yet.
  bool HasUnsavedChanges() const { return savedRevision_ < revision_; }

  // Skins. IsSkinOwned never fails: false before loading, for a blank id or an unowned one.
  bool IsSkinOwned(std::string_view skinId) const;
  bool SetSelectedSkin(std::string_view skinId);
  bool SetSelectedSkin(CharacterSkin skin);  // by its name; a value outside the four by its number
  bool TryPurchaseSkin(std::string_view skinId, std::int32_t price);
  bool AddOwnedSkin(std::string_view skinId);
  // The store's exchange: when the coins cover `price` (checked now, at the press), takes them
  // and adds `tickets` (saturating) as one change with one save, then raises CoinsChanged and
  // TicketsChanged. False, changing nothing, when short of coins or for a negative amount.
  bool TryExchangeCoinsForTickets(std::int32_t price, std::int32_t tickets);

  engine::Event<std::int32_t> TicketsChanged;
  engine::Event<std::int32_t> CoinsChanged;
  engine::Event<> DataLoaded;
  engine::Event<> NotEnoughTickets;
  engine::Event<const std::string&> SelectedSkinChanged;
  engine::Event<const std::string&> OwnedSkinAdded;
  engine::Event<const std::exception_ptr&> CloudOperationFailed;

  // Blank: "Player"; else trimmed and cut to its first 20 UTF-16 code units (19 when the 20th
  // would split a surrogate pair).
  static std::string SanitizePlayerName(std::string_view playerName);
  static std::string SanitizePlayerName(const std::optional<std::string>& playerName);
  // Trimmed, without blanks or repeats, and with "Pabu" appended when missing.
  static std::vector<std::string> SanitizeOwnedSkins(
      const std::optional<std::vector<std::optional<std::string>>>& source);
  static bool IsSkinOwnedInList(const std::vector<std::string>& skins, std::string_view skinId);
  static bool IsValidSelectedSkinId(const std::optional<std::string>& skinId);
  // Blank: Pabu; else the name ignoring case, or a number; a number outside the four, or a name
  // of none of them: Pabu.
  static CharacterSkin ParseSkin(const std::optional<std::string>& skinName);
  // One of the four built-in skins.
  static bool IsValidSkin(CharacterSkin skin);

  // The pause before the n-th retry of a failed background save (n from 1), in real seconds.
  static double RetryDelaySeconds(int attempt);

 protected:
  void Awake() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationQuit() override;

 private:
  struct Loaded;

  engine::Task<void> StartUpAsync();
  engine::Task<void> LoadAsync();
  static Loaded ReadWallet(const cloud::CloudItem& item);
  static Loaded BuildFromOlderKeys(const cloud::CloudItems& items);
  void EnsureReady() const;
  // Raises nothing; the caller raises the change's event after the save has started.
  void Changed();
  engine::Task<void> SaveInBackground();
  void ReportFailure(const std::exception_ptr& failure);
  void ScheduleRetry();
  void SaveIfPending();
  PlayerWalletSave BuildRecord() const;

  std::optional<PlayerData> data_;
  DailyRewardProgress dailyRewards_;
  std::vector<std::optional<std::string>> grantedTransactions_;
  bool ready_ = false;
  engine::AsyncLock saveLock_;
  engine::Task<void> initializationTask_;
  std::optional<std::string> loadedPlayerId_;
  std::int64_t revision_ = 0;
  std::int64_t savedRevision_ = 0;
  int failedSaves_ = 0;
  std::optional<engine::Device::TimerId> retryTimer_;
};

}  // namespace hummbox::profile
