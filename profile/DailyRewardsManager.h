// DailyRewardsManager: the seven-day reward cycle of the profile — one claim per 24 hours on the
// device's clock, its reward the table row of (claims so far mod 7) + 1, so a missed day never
// resets the cycle. It keeps no saved data: the count and the next claim time are the profile's
// DailyRewardProgress, and every grant goes through PlayerDataManager::ClaimDailyRewardAsync,
// which is checked against the expected count. While a grant is not confirmed the claim stays
// pending in memory, so a retry asks for the same count and can never grant twice. A failure the
// profile raised before granting anything (the grant is not in the profile) drops the pending
// claim and shows the failure itself.
//
// One long-lived Instance per device, kept across scene loads; it wakes and updates before
// ordinary components, loads on its first frame and refreshes the screens once a real second
// (StateChanged), on regaining focus and on resuming.
//
//   manager->StateChanged.Subscribe(this, &MyScreen::Refresh);
//   if (manager->CanClaim()) manager->ClaimReward();
//
// Needs: platform/engine (Component, Task, Event, WallClock), profile/PlayerDataManager.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/engine/Task.h"
#include "profile/DailyReward.h"
#include "profile/DailyRewardProgress.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::profile {

class DailyRewardsManager : public engine::Component {
 public:
  static constexpr int kDays = 7;
  static constexpr const char* kLoadingStatus = "Loading daily rewards...";
  static constexpr const char* kLoadFailedStatus =
      "Daily rewards could not load. Check your connection and press Retry.";
  static constexpr const char* kSaveIncompleteStatus =
      "Reward save incomplete. Press Retry; your reward will not be added twice.";

  // The reward table in day order: exactly seven rows, each granting something (none: a row the
  // designer left empty). A scene may replace it before the first load.
  std::vector<std::optional<DailyReward>> m_Rewards = DefaultRewards();
  static std::vector<std::optional<DailyReward>> DefaultRewards();

  // The device's manager, or none.
  static DailyRewardsManager* Instance();

  bool IsReady() const { return ready_; }
  bool IsBusy() const { return busy_; }
  const std::string& StatusMessage() const { return statusMessage_; }
  std::int64_t TotalClaims() const { return progress_.TotalClaims; }
  std::int64_t NextAvailableUnixSeconds() const { return progress_.NextAvailableUnixSeconds; }
  // The day of the next claim, 1 to 7.
  int CurrentDay() const { return static_cast<int>(progress_.TotalClaims % kDays) + 1; }
  bool HasPendingSave() const { return pendingClaim_.has_value(); }
  // Whole seconds until the next claim on the device's UTC clock; 0 while not ready.
  double SecondsUntilReward() const;
  bool CanClaim() const;

  // Completed when ready; else the running load, or a new one after a failed or cancelled one.
  engine::Task<void> InitializeAsync();
  // Ignored while busy; repeats a pending claim, or loads again and reports a failed load.
  void Retry();
  // One claim (ignored while busy).
  void ClaimReward();
  // A copy of day's row (1 to 7); none outside that range, for a table not of seven rows or an
  // empty row.
  std::optional<DailyReward> GetReward(int day) const;

  engine::Event<> StateChanged;
  engine::Event<> RewardAvailable;
  engine::Event<std::int32_t> RewardClaimed;  // the claimed day
  engine::Event<const std::string&> OperationFailed;

 protected:
  int ExecutionOrder() const override { return -100; }
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

 private:
  engine::Task<void> LoadAsync();
  engine::Task<void> RetryAsync();
  engine::Task<void> ClaimAsync();
  void CheckTable() const;
  void ReportClaimFailure(const std::exception_ptr& failure);
  // The pending claim's grant is not in the profile: nothing was granted, so nothing is owed.
  bool PendingGrantMissing() const;
  void RefreshAvailability();
  // Raises `event` to each subscriber in turn; one that throws is logged and the rest still run.
  template <class... A, class... B>
  void Notify(const engine::Event<A...>& event, const B&... args);

  bool registered_ = false;
  bool ready_ = false;
  bool busy_ = false;
  bool destroyed_ = false;
  bool wasAvailable_ = false;
  std::string statusMessage_ = kLoadingStatus;
  engine::Handle<PlayerDataManager> player_;
  DailyRewardProgress progress_;
  std::optional<std::int64_t> pendingClaim_;
  engine::Task<void> initializationTask_;
  double nextRefresh_ = 0;
};

}  // namespace hummbox::profile
