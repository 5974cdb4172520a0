// DailyRewardNotification: the main menu's reminder of the daily reward — a badge shown while a
// reward can be claimed, and a pop-up that announces a claimable reward once per claim count
// while this component lives (a dismissed pop-up returns only when the next claim is due) and
// opens the daily reward screen. A passive view of DailyRewardsManager, repainted on its
// StateChanged while enabled. Every designer-set reference may be left empty.
//
// Needs: platform/engine (Component, GameObject), platform/ui (Button, Label),
// profile/DailyRewardsManager.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiEvent.h"
#include "profile/DailyRewardsManager.h"

namespace hummbox::profile {

class DailyRewardNotification : public engine::Component {
 public:
  engine::Handle<engine::GameObject> m_Popup;
  engine::Handle<ui::Label> m_MessageText;
  engine::Handle<ui::Button> m_OpenRewardsButton;
  engine::Handle<ui::Button> m_CloseButton;
  engine::Handle<engine::GameObject> m_DailyRewardsScreen;
  engine::Handle<engine::GameObject> m_ReadyBadge;

  void Refresh();
  void OpenRewards();
  void Dismiss();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  static void SetShown(const engine::Handle<engine::GameObject>& object, bool shown);

  engine::Handle<DailyRewardsManager> manager_;
  std::int64_t lastShownClaim_ = -1;
  std::optional<ui::ListenerId> openListener_, closeListener_;
};

}  // namespace hummbox::profile
