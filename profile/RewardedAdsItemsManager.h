// RewardedAdsItemsManager: the free items of a main-menu screen. Pressing an item's button plays
// a rewarded advertisement through the advertising front; when it closes, the item's reward is
// granted and the item is hidden for its cool-down. One advertisement at a time: while it runs,
// its item is hidden and every other item's button is off. An advertisement that cannot be shown
// (no front, none loaded, a display failure) frees the item with no reward and no cool-down.
//
// Cool-down ends are kept per device in the preferences store under "RewardedAdItem_" + saveId
// as decimal UTC ticks, saved at each grant, so they survive restarts; an entry that does not
// read as a 64-bit integer counts as no cool-down. An item list with an item lacking its object,
// button or key, or with a key used twice, is refused as a whole: an error, and the component
// stays disabled with no item wired.
//
// Needs: platform/engine (Component, preferences, UTC clock), platform/ui (Button),
// services (AdsManager, AnalyticsManager), profile/PlayerDataManager (GetFreeTickets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "profile/RewardedAdItem.h"

namespace hummbox::profile {

class RewardedAdsItemsManager : public engine::Component {
 public:
  static constexpr const char* SavePrefix = "RewardedAdItem_";
  static constexpr const char* kInvalidItemsLine = "Each rewarded item needs an object, button, and unique saveId.";
  static constexpr const char* kNoFrontLine = "[ADSMANAGER] Failed to show rewarded ad: AdsManager instance is null.F";
  static constexpr const char* kCompletedLine = "[ADSMANAGER] Rewarded ad completed successfully.";

  // Designer-set before the component wakes; not resized afterwards.
  std::vector<RewardedAdItem> rewardedAdItems;

  static std::string GetSaveKey(const RewardedAdItem& item);
  // A preferences value as cool-down ticks: 0 unless the whole text is a 64-bit integer.
  static std::int64_t ParseTicks(const std::string& value);

  void RefreshItems();
  void OnItemClicked(RewardedAdItem& item);
  void OnRewardedAdCompleted();
  void OnRewardedAdFailed();
  float GetRemainingSeconds(const RewardedAdItem& item) const;
  // A reward for onRewardGranted: adds `tickets` to the profile (the balance saturates).
  void GetFreeTickets(std::int32_t tickets);

  const RewardedAdItem* activeItem() const { return activeAdItem; }

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool focused) override;
  void OnApplicationPause(bool paused) override;

 private:
  bool ItemsAreValid() const;
  std::int64_t NowTicks() const;

  RewardedAdItem* activeAdItem = nullptr;
};

}  // namespace hummbox::profile
