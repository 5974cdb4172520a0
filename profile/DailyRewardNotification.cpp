/*
 * Keeps the badge and pop-up in step with the rewards manager. OnEnable subscribes and wires the
 * buttons, Refresh repaints on each state change, and OnDisable undoes the bindings;
 * lastShownClaim_ outlives a disable, so re-enabling does not announce the same claim again.
 */
#include "profile/DailyRewardNotification.h"

#include <string>

#include "platform/engine/Device.h"
#include "platform/engine/Text.h"

namespace hummbox::profile {

void DailyRewardNotification::SetShown(const engine::Handle<engine::GameObject>& object, bool shown) {
  if (engine::GameObject* g = object.Get()) g->SetActive(shown);
}

void DailyRewardNotification::OnEnable() {
  // Hidden before the manager lookup, so a missing manager leaves neither on screen.
  SetShown(m_Popup, false);
  SetShown(m_ReadyBadge, false);
  manager_ = DailyRewardsManager::Instance();
  if (!manager_) {
    device().log().Warning("[DailyRewardNotification] DailyRewardsManager is missing.");
    return;
  }
  manager_->StateChanged.Subscribe(this, &DailyRewardNotification::Refresh);
  if (ui::Button* open = m_OpenRewardsButton.Get())
    openListener_ = open->onClick.AddListener([this] { OpenRewards(); });
  if (ui::Button* close = m_CloseButton.Get()) closeListener_ = close->onClick.AddListener([this] { Dismiss(); });
  // The subscription reports later changes only; this paints the present state.
  Refresh();
}

void DailyRewardNotification::OnDisable() {
  if (DailyRewardsManager* manager = manager_.Get())
    manager->StateChanged.Unsubscribe(this, &DailyRewardNotification::Refresh);
  // The button may be gone by now, and no id was stored if enabling stopped early.
  if (ui::Button* open = m_OpenRewardsButton.Get(); open && openListener_) open->onClick.RemoveListener(*openListener_);
  if (ui::Button* close = m_CloseButton.Get(); close && closeListener_) close->onClick.RemoveListener(*closeListener_);
  openListener_.reset();
  closeListener_.reset();
  SetShown(m_Popup, false);
  manager_.Reset();
}

void DailyRewardNotification::Refresh() {
  DailyRewardsManager* manager = manager_.Get();
  const bool claimable = manager && manager->CanClaim();
  SetShown(m_ReadyBadge, claimable);
  if (!claimable) {
    SetShown(m_Popup, false);
    return;
  }
  // Starting at -1, the first claimable count of 0 announces itself; later refreshes at 0 return
  // here, so a dismissed pop-up stays closed until the count reaches 1.
  if (lastShownClaim_ == manager->TotalClaims()) return;
  lastShownClaim_ = manager->TotalClaims();
  if (ui::Label* message = m_MessageText.Get()) {
    const int day = manager->CurrentDay();
    std::optional<DailyReward> reward = manager->GetReward(day);
    message->SetText(engine::text::Format("Day {0} reward is ready!\n", day) + "Claim " +
                     (reward ? reward->Description() : std::string()) + ".");
  }
  SetShown(m_Popup, true);
}

void DailyRewardNotification::Dismiss() {
  SetShown(m_Popup, false);
}

void DailyRewardNotification::OpenRewards() {
  Dismiss();
  SetShown(m_DailyRewardsScreen, true);
}

}  // namespace hummbox::profile
