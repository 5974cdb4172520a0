/*
 * Runs the daily reward cycle as a load and a claim coroutine over the profile's progress. Start
 * goes through Retry to LoadAsync, which fills progress_ and sets ready_; ClaimAsync then fixes
 * the expected count in pendingClaim_, has the profile grant it and copies the new progress back.
 * busy_ keeps claims from overlapping, and a pendingClaim_ left by a failure turns the next Retry
 * into the same claim. Listeners learn of the outcome through RefreshAvailability.
 */
#include "profile/DailyRewardsManager.h"

#include <algorithm>

#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/Singleton.h"
#include "platform/engine/Text.h"

namespace hummbox::profile {

namespace {

constexpr const char* kLogTag = "[DailyRewardsManager] ";
constexpr const char* kNotReadyYet = "Your next reward is not ready yet.";
constexpr double kRefreshSeconds = 1.0;

}  // namespace

std::vector<std::optional<DailyReward>> DailyRewardsManager::DefaultRewards() {
  return {DailyReward(10, 0), DailyReward(0, 2), DailyReward(15, 0), DailyReward(0, 3),
          DailyReward(20, 0), DailyReward(0, 4), DailyReward(30, 5)};
}

DailyRewardsManager* DailyRewardsManager::Instance() {
  return engine::CurrentInstance<DailyRewardsManager>();
}

// Lifecycle -------------------------------------------------------------------------------------

void DailyRewardsManager::Awake() {
  // While registered_ is false, the other lifecycle handlers do nothing.
  registered_ = engine::ClaimPersistentInstance(this);
}

void DailyRewardsManager::Start() {
  if (registered_) Retry();
}

void DailyRewardsManager::Update() {
  if (!registered_ || !ready_) return;
  double now = device().time().RealtimeNow();
  if (now < nextRefresh_) return;
  // Counted from now rather than from the last due time, so a long stall causes one refresh, not a
  // burst.
  nextRefresh_ = now + kRefreshSeconds;
  RefreshAvailability();
}

void DailyRewardsManager::OnDestroy() {
  if (!registered_) return;
  // LoadAsync and RetryAsync look at this flag after their awaits and end early.
  destroyed_ = true;
  device().ClearInstance(this);
}

void DailyRewardsManager::OnApplicationFocus(bool focused) {
  if (focused && registered_ && ready_) RefreshAvailability();
}

void DailyRewardsManager::OnApplicationPause(bool paused) {
  if (!paused && registered_ && ready_) RefreshAvailability();
}

// Reads -----------------------------------------------------------------------------------------

double DailyRewardsManager::SecondsUntilReward() const {
  if (!ready_) return 0;
  std::int64_t now = device().wallClock().UnixSeconds();
  // Both lie within the storable range, so the difference cannot overflow.
  return static_cast<double>(std::max<std::int64_t>(0, progress_.NextAvailableUnixSeconds - now));
}

bool DailyRewardsManager::CanClaim() const {
  // ready_ needs its own test because SecondsUntilReward also returns 0 before the load. A pending
  // claim blocks a new one and is repeated through Retry.
  return ready_ && !busy_ && !pendingClaim_ && SecondsUntilReward() <= 0;
}

std::optional<DailyReward> DailyRewardsManager::GetReward(int day) const {
  if (day < 1 || day > kDays || m_Rewards.size() != static_cast<std::size_t>(kDays)) return std::nullopt;
  return m_Rewards[static_cast<std::size_t>(day - 1)];
}

// Load ------------------------------------------------------------------------------------------

engine::Task<void> DailyRewardsManager::InitializeAsync() {
  if (ready_) return engine::Task<void>::CompletedTask();
  // Callers during a load share its task; only a failed or cancelled one is replaced.
  if (!initializationTask_.IsValid() || initializationTask_.IsFaulted() || initializationTask_.IsCanceled())
    initializationTask_ = LoadAsync();
  return initializationTask_;
}

void DailyRewardsManager::CheckTable() const {
  if (m_Rewards.size() != static_cast<std::size_t>(kDays))
    throw engine::InvalidOperationException("DailyRewardsManager requires exactly seven reward entries.");
  for (const auto& row : m_Rewards)
    if (!row || !row->IsValid()) throw engine::InvalidOperationException("Each day must contain a positive reward.");
}

engine::Task<void> DailyRewardsManager::LoadAsync() {
  // A bad table ends the load before the profile is asked for anything, and ready_ stays false.
  CheckTable();
  player_ = PlayerDataManager::Instance();
  if (!player_) throw engine::InvalidOperationException("Add an active PlayerDataManager to the startup scene.");
  co_await player_->InitializeAsync();
  if (destroyed_ || !player_) co_return;
  progress_ = player_->GetDailyRewardProgress();
  statusMessage_.clear();
  // Set before the refresh, since CanClaim is false until then.
  ready_ = true;
  RefreshAvailability();
}

// Retry and claim -------------------------------------------------------------------------------

void DailyRewardsManager::Retry() {
  RetryAsync();
}

engine::Task<void> DailyRewardsManager::RetryAsync() {
  if (busy_ || destroyed_) co_return;
  if (pendingClaim_) {
    ClaimReward();
    co_return;
  }
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
  } catch (...) {
    failure = std::current_exception();
  }
  // A successful load has already raised StateChanged, so only a failure is reported here.
  if (!failure || destroyed_) co_return;
  statusMessage_ = kLoadFailedStatus;
  device().log().Warning(kLogTag + engine::MessageOf(failure));
  Notify(OperationFailed, statusMessage_);
  Notify(StateChanged);
}

void DailyRewardsManager::ClaimReward() {
  if (busy_ || destroyed_) return;
  ClaimAsync();
}

engine::Task<void> DailyRewardsManager::ClaimAsync() {
  statusMessage_ = "Saving reward...";
  // Set before the first await, so a second ClaimReward or Retry during the save is ignored.
  busy_ = true;
  Notify(StateChanged);
  std::int32_t claimedDay = 0;
  bool succeeded = false;
  std::exception_ptr failure;
  try {
    co_await InitializeAsync();
    if (!destroyed_) {
      // A claim kept from a failed save skips the time check and reuses its old count; a new one
      // reads fresh progress first.
      if (!pendingClaim_) {
        progress_ = player_->GetDailyRewardProgress();
        if (SecondsUntilReward() > 0) throw engine::InvalidOperationException(kNotReadyYet);
        pendingClaim_ = progress_.TotalClaims;
      }
      // With 9 claims so far, 9 % 7 = 2 gives day 3, which is 15 coins in the default table.
      claimedDay = static_cast<std::int32_t>(*pendingClaim_ % kDays) + 1;
      std::optional<DailyReward> reward = GetReward(claimedDay);
      // The table was checked at load; a scene that emptied a row since gets the load's refusal.
      if (!reward || !reward->IsValid())
        throw engine::InvalidOperationException("Each day must contain a positive reward.");
      co_await player_->ClaimDailyRewardAsync(*pendingClaim_, reward->Coins, reward->Tickets);
      if (!destroyed_) {
        progress_ = player_->GetDailyRewardProgress();
        // Reached only when the grant call did not throw; otherwise the count stays for
        // ReportClaimFailure to judge.
        pendingClaim_.reset();
        statusMessage_ = engine::text::Format("Day {0} claimed: {1}!", claimedDay, reward->Description());
        succeeded = true;
      }
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) ReportClaimFailure(failure);
  // Cleared before the refresh because CanClaim reads it, but after the failure report, so a Retry
  // called from an OperationFailed listener is ignored.
  busy_ = false;
  if (destroyed_) co_return;
  RefreshAvailability();
  if (succeeded) Notify(RewardClaimed, claimedDay);
}

bool DailyRewardsManager::PendingGrantMissing() const {
  if (!pendingClaim_ || !player_) return false;
  try {
    // For a pending count of 4, a profile count of 5 means the grant is in; 4 means nothing was
    // granted.
    return player_->GetDailyRewardProgress().TotalClaims != *pendingClaim_ + 1;
  } catch (...) {
    return false;  // the profile cannot say: keep the claim, a retry grants nothing twice
  }
}

void DailyRewardsManager::ReportClaimFailure(const std::exception_ptr& failure) {
  // Only a grant that reached the profile (its count one past the pending one) is owed a retry;
  // a failure before the grant would only repeat itself on every retry.
  if (PendingGrantMissing()) {
    progress_ = player_->GetDailyRewardProgress();
    pendingClaim_.reset();
  }
  // Whether the claim survived the check above picks the text: a kept one promises a retry, a
  // dropped one shows the failure itself.
  statusMessage_ = pendingClaim_ ? std::string(kSaveIncompleteStatus) : engine::MessageOf(failure);
  device().log().Warning(kLogTag + engine::MessageOf(failure));
  Notify(OperationFailed, statusMessage_);
}

// Refresh and events ----------------------------------------------------------------------------

void DailyRewardsManager::RefreshAvailability() {
  if (CanClaim()) {
    bool was = wasAvailable_;
    wasAvailable_ = true;
    Notify(StateChanged);
    // Raised only on the change from unavailable to available, while StateChanged goes out on
    // every refresh so countdowns can repaint.
    if (!was) Notify(RewardAvailable);
  } else {
    wasAvailable_ = false;
    Notify(StateChanged);
  }
}

template <class... A, class... B>
void DailyRewardsManager::Notify(const engine::Event<A...>& event, const B&... args) {
  event.InvokeEach([this](const std::exception_ptr& e) { device().log().Exception(e); }, args...);
}

}  // namespace hummbox::profile
