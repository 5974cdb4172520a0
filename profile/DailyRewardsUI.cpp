/*
 * Ties the screen's widgets to the manager between OnEnable and OnDisable, which add and remove
 * the same two listeners. State flows one way: a repaint asks the manager for its current state
 * and keeps no copy here. A press is handed to the manager, and its outcome comes back through
 * StateChanged rather than from the press handler. Widget handles are resolved at the moment of
 * use and skipped when they yield nothing.
 */
#include "profile/DailyRewardsUI.h"

#include <cmath>

#include "platform/engine/Text.h"
#include "services/AudioManager.h"

namespace hummbox::profile {

namespace text = engine::text;

void DailyRewardsUI::OnEnable() {
  manager_ = DailyRewardsManager::Instance();
  if (!manager_) {
    if (ui::Button* button = m_ClaimButton.Get()) button->SetInteractable(false);
    if (ui::Label* status = m_StatusText.Get()) status->SetText("DailyRewardsManager is missing.");
    return;
  }
  manager_->StateChanged.Subscribe(this, &DailyRewardsUI::Refresh);
  if (ui::Button* button = m_ClaimButton.Get())
    clickListener_ = button->onClick.AddListener([this] { ClaimOrRetry(); });
  // Paints once now, so the screen does not wait for the next StateChanged to show the current
  // state.
  Refresh();
}

void DailyRewardsUI::OnDisable() {
  if (DailyRewardsManager* manager = manager_.Get()) manager->StateChanged.Unsubscribe(this, &DailyRewardsUI::Refresh);
  if (ui::Button* button = m_ClaimButton.Get(); button && clickListener_)
    button->onClick.RemoveListener(*clickListener_);
  clickListener_.reset();
  manager_.Reset();
}

void DailyRewardsUI::Refresh() {
  DailyRewardsManager* manager = manager_.Get();
  if (!manager) return;
  PaintCards(*manager);
  bool busy = manager->IsBusy();
  // A retry state makes the button pressable even when CanClaim() is false; busy overrides both,
  // in the button and in its caption.
  bool retry = !manager->IsReady() || manager->HasPendingSave();
  if (ui::Button* button = m_ClaimButton.Get()) button->SetInteractable(!busy && (retry || manager->CanClaim()));
  if (ui::Label* caption = m_ClaimButtonText.Get()) caption->SetText(busy ? "Saving..." : retry ? "Retry" : "Claim");
  if (ui::Label* status = m_StatusText.Get()) status->SetText(manager->StatusMessage());
  if (ui::Label* countdown = m_CountdownText.Get()) countdown->SetText(CountdownLine(*manager));
}

void DailyRewardsUI::PaintCards(const DailyRewardsManager& manager) {
  // Claims wrap by cycle: with kDays at 7 and 9 claims, today is 2, so cards 0 and 1 are marked
  // and card 2, labelled Day 3, is highlighted. At exactly 7 claims it is 0 and no card is marked.
  const std::int64_t today = manager.TotalClaims() % DailyRewardsManager::kDays;
  const std::size_t cards = std::min<std::size_t>(m_Days.size(), DailyRewardsManager::kDays);
  for (std::size_t i = 0; i < cards; ++i) {
    const DayCard& card = m_Days[i];
    const int day = static_cast<int>(i) + 1;
    if (ui::Label* label = card.DayText.Get()) label->SetText(text::Format("Day {0}", day));
    if (ui::Label* label = card.RewardText.Get()) {
      std::optional<DailyReward> reward = manager.GetReward(day);
      label->SetText(reward ? reward->Description() : std::string());
    }
    const auto index = static_cast<std::int64_t>(i);
    if (engine::GameObject* mark = card.ClaimedMark.Get()) mark->SetActive(manager.IsReady() && index < today);
    if (engine::GameObject* highlight = card.CurrentDayHighlight.Get())
      highlight->SetActive(manager.IsReady() && index == today);
  }
}

std::string DailyRewardsUI::CountdownLine(const DailyRewardsManager& manager) const {
  if (!manager.IsReady()) return "Loading...";
  if (manager.HasPendingSave()) return "Retry saving your reward";
  if (manager.CanClaim()) return "Reward available!";
  return NextRewardText(manager.SecondsUntilReward());
}

std::string DailyRewardsUI::NextRewardText(double seconds) {
  // Floors and bounds at zero before splitting: 3661.9 gives 3661, shown as 01:01:01. Hours do not
  // roll into days, so 90000 shows 25:00:00.
  const auto total = static_cast<std::int64_t>(std::max(0.0, std::floor(seconds)));
  const std::int64_t hours = total / 3600;
  const std::int64_t minutes = total % 3600 / 60;
  const std::int64_t rest = total % 60;
  return text::Format("Next reward: {0:00}:", hours) + text::Format("{0:00}:{1:00}", minutes, rest);
}

void DailyRewardsUI::ClaimOrRetry() {
  DailyRewardsManager* manager = manager_.Get();
  if (!manager) return;
  if (!manager->IsReady()) {
    manager->Retry();
    return;
  }
  // The sound belongs to presses that reach ClaimReward(), which includes retrying a pending save;
  // a load retry has already returned in silence.
  if (audio::AudioClip* clip = m_ClaimSound.Get())
    if (services::AudioManager* audio = services::AudioManager::Instance())
      if (audio::AudioSource* source = audio->m_UISource.Get()) source->PlayOneShot(clip, 1.0f);
  manager->ClaimReward();
}

}  // namespace hummbox::profile
