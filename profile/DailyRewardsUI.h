// DailyRewardsUI: the daily reward screen — seven day cards, one button that claims (or retries
// a load or a pending claim), a countdown line and a status line. A passive view of
// DailyRewardsManager: while enabled it repaints on the manager's StateChanged (each second
// while the cycle is ready) and hands presses to it; a press that claims plays the claim sound on
// the interface source. Every designer-set reference may be left empty.
//
// Needs: platform/engine (Component), platform/ui (Button, Label), platform/audio (AudioClip),
// profile/DailyRewardsManager, services/AudioManager (the interface source).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiEvent.h"
#include "profile/DailyRewardsManager.h"
#include "profile/DayCard.h"

namespace hummbox::profile {

class DailyRewardsUI : public engine::Component {
 public:
  std::vector<DayCard> m_Days = std::vector<DayCard>(DailyRewardsManager::kDays);
  engine::Handle<ui::Button> m_ClaimButton;
  engine::Handle<ui::Label> m_ClaimButtonText;
  engine::Handle<ui::Label> m_CountdownText;
  engine::Handle<ui::Label> m_StatusText;
  engine::Handle<audio::AudioClip> m_ClaimSound;

  void Refresh();
  void ClaimOrRetry();

  // "Next reward: HH:MM:SS", the hours at least two digits.
  static std::string NextRewardText(double seconds);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void PaintCards(const DailyRewardsManager& manager);
  std::string CountdownLine(const DailyRewardsManager& manager) const;

  engine::Handle<DailyRewardsManager> manager_;
  std::optional<ui::ListenerId> clickListener_;
};

}  // namespace hummbox::profile
