/*
 * Runs a list of items that each pay out a reward after an advertisement and then wait out a
 * cool-down. Awake checks the list, loads the stored end times and wires the buttons. A click
 * marks the item in activeAdItem and asks the advertising front to show; the outcome arrives in
 * OnRewardedAdCompleted or OnRewardedAdFailed, which clear the mark. RefreshItems derives what is
 * shown and clickable from activeAdItem, the end times and the clock, so it has to follow a change
 * to any of them.
 */
#include "profile/RewardedAdsItemsManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <limits>
#include <set>
#include <utility>

#include "platform/engine/Device.h"
#include "platform/engine/Object.h"
#include "platform/engine/Text.h"
#include "profile/PlayerDataManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"

namespace hummbox::profile {

namespace {

constexpr double kTicksPerSecond = 10'000'000.0;

// The cool-down's length in ticks: negative or not-a-number counts as 0, a huge one saturates.
std::int64_t CooldownTicks(float seconds, std::int64_t now) {
  double ticks = std::isnan(seconds) ? 0.0 : std::max(0.0, double(seconds)) * kTicksPerSecond;
  // The comparison comes before the cast because casting a double beyond the int64 range is
  // undefined. The result is at most max - now, so adding it to now cannot overflow; 60 seconds
  // gives 600000000 ticks.
  double room = double(std::numeric_limits<std::int64_t>::max() - now);
  return ticks >= room ? std::numeric_limits<std::int64_t>::max() - now : static_cast<std::int64_t>(ticks);
}

}  // namespace

std::string RewardedAdsItemsManager::GetSaveKey(const RewardedAdItem& item) {
  return SavePrefix + item.saveId;
}

std::int64_t RewardedAdsItemsManager::ParseTicks(const std::string& value) {
  auto first = value.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return 0;
  auto last = value.find_last_not_of(" \t\r\n");
  const char* begin = value.data() + first;
  const char* end = value.data() + last + 1;
  if (*begin == '+') ++begin;  // from_chars takes a minus only
  std::int64_t ticks = 0;
  auto [ptr, ec] = std::from_chars(begin, end, ticks);
  // Both tests are needed: "12x" parses as 12 but stops before the end, and a number too large
  // sets ec. Either way the entry counts as 0, while " +42 " gives 42.
  return ec == std::errc() && ptr == end ? ticks : 0;
}

std::int64_t RewardedAdsItemsManager::NowTicks() const {
  return device().wallClock().UtcTicks();
}

bool RewardedAdsItemsManager::ItemsAreValid() const {
  std::set<std::string> seen;
  for (const RewardedAdItem& item : rewardedAdItems) {
    if (!item.itemObject || !item.itemButton || engine::text::IsBlank(item.saveId)) return false;
    if (!seen.insert(item.saveId).second) return false;
  }
  return true;
}

void RewardedAdsItemsManager::Awake() {
  if (!ItemsAreValid()) {
    device().log().Error("RewardedAdsItemsManager (" + gameObject().name() + "): " + kInvalidItemsLine);
    SetEnabled(false);
    return;
  }
  engine::Preferences& prefs = device().prefs();
  for (std::size_t i = 0; i < rewardedAdItems.size(); ++i) {
    RewardedAdItem& item = rewardedAdItems[i];
    item.cooldownEndUtcTicks = ParseTicks(prefs.GetString(GetSaveKey(item), "0"));
    // The handler captures the index and looks the item up at click time. The returned id is kept
    // so that OnDestroy can remove exactly this handler.
    item.clickAction = item.itemButton->onClick.AddListener([this, i] { OnItemClicked(rewardedAdItems[i]); });
  }
  RefreshItems();
}

void RewardedAdsItemsManager::Update() {
  RefreshItems();
}

void RewardedAdsItemsManager::OnApplicationFocus(bool focused) {
  if (focused) RefreshItems();
}

void RewardedAdsItemsManager::OnApplicationPause(bool paused) {
  if (!paused) RefreshItems();
}

void RewardedAdsItemsManager::OnDestroy() {
  for (RewardedAdItem& item : rewardedAdItems) {
    if (ui::Button* button = item.itemButton.Get(); button && item.clickAction)
      button->onClick.RemoveListener(*item.clickAction);
    item.clickAction.reset();
  }
}

void RewardedAdsItemsManager::RefreshItems() {
  const std::int64_t now = NowTicks();
  for (RewardedAdItem& item : rewardedAdItems) {
    bool available = &item != activeAdItem && now >= item.cooldownEndUtcTicks;
    if (engine::GameObject* object = item.itemObject.Get(); object && object->activeSelf() != available)
      object->SetActive(available);
    if (ui::Button* button = item.itemButton.Get()) button->SetInteractable(available && !activeAdItem);
  }
}

void RewardedAdsItemsManager::OnItemClicked(RewardedAdItem& item) {
  if (activeAdItem || NowTicks() < item.cooldownEndUtcTicks) return;
  // Set before the front is asked, since both outcome methods do nothing without an active item.
  // Set later, an immediate failure would leave the item marked and every button off.
  activeAdItem = &item;
  RefreshItems();

  services::AdsManager* front = services::AdsManager::Instance();
  if (!front) {
    device().time().SetTimeScale(1);
    device().log().Warning(kNoFrontLine);
    OnRewardedAdFailed();
    return;
  }
  if (!front->IsRewardedAdReady()) {
    OnRewardedAdFailed();
    return;
  }
  // The callbacks hold a handle instead of this, because the component may be destroyed while the
  // advertisement plays. The handle then reads as none and no reward is granted.
  engine::Handle<RewardedAdsItemsManager> self = this;
  front->ShowRewardedAds(
      [self] {
        // The game resumes here even when the screen that asked is gone by now.
        engine::Device& device = engine::Device::Current();
        device.log().Info(kCompletedLine);
        device.time().SetTimeScale(1);
        services::AnalyticsManager::TryLog(device,
                                           [] { services::AnalyticsManager::LogRewardedAdShown("main_menu_scene"); });
        if (RewardedAdsItemsManager* me = self.Get()) me->OnRewardedAdCompleted();
      },
      [self] {
        if (RewardedAdsItemsManager* me = self.Get()) me->OnRewardedAdFailed();
      });
}

void RewardedAdsItemsManager::OnRewardedAdCompleted() {
  // Taking and clearing the mark in one step makes a repeated completion do nothing, so one
  // advertisement grants once.
  RewardedAdItem* item = std::exchange(activeAdItem, nullptr);
  if (!item) return;
  const std::int64_t now = NowTicks();
  item->cooldownEndUtcTicks = now + CooldownTicks(item->cooldownSeconds, now);
  engine::Preferences& prefs = device().prefs();
  // Stored before the reward runs, so a listener that throws cannot lose the cool-down; listeners
  // also see activeItem() as none.
  prefs.SetString(GetSaveKey(*item), std::to_string(item->cooldownEndUtcTicks));
  prefs.Save();
  RefreshItems();
  item->onRewardGranted.Invoke();
}

void RewardedAdsItemsManager::OnRewardedAdFailed() {
  if (!activeAdItem) return;
  activeAdItem = nullptr;
  RefreshItems();
}

float RewardedAdsItemsManager::GetRemainingSeconds(const RewardedAdItem& item) const {
  // Converting before subtracting avoids integer overflow with extreme stored values. An end time
  // already passed gives a negative difference, which counts as 0.
  double left = (double(item.cooldownEndUtcTicks) - double(NowTicks())) / kTicksPerSecond;
  return static_cast<float>(std::max(0.0, left));
}

void RewardedAdsItemsManager::GetFreeTickets(std::int32_t tickets) {
  PlayerDataManager* profile = PlayerDataManager::Instance();
  if (!profile) return;
  try {
    // Added in 64 bits; the profile keeps the balance within 0..2147483647.
    profile->SetPlayerTickets(std::int64_t{profile->PlayerTickets()} + tickets);
  } catch (const std::exception& e) {
    device().log().Exception(e);  // a profile that is not loaded yet takes no change
  }
}

}  // namespace hummbox::profile
