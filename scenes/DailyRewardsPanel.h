// DailyRewardsPanel: the designer data of the daily rewards in "MainMenu" — the panel with the
// daily reward screen (seven day rows with their claimed mark and the highlight of the next day,
// the countdown and status lines, the claim button and the panel's close button), and the
// reminder: a badge on the main panel's daily rewards button and a pop-up that opens the panel.
//
//   menu->m_DailyRewardsPanel = BuildDailyRewardsPanel(canvas, menu->m_DailyRewardsCloseButton);
//   BuildDailyRewardReminder(canvas, menu->m_DailyRewardsButton.Get(), menu->m_DailyRewardsPanel.Get());
//
// Needs: profile (DailyRewardsUI, DailyRewardNotification), scenes/ScreenKit, scenes/UiSounds.
#pragma once

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Button.h"

namespace hummbox::scenes {

// The hidden panel "DailyRewardsPanel" on `canvas`, holding the screen; its close button is
// "DailyRewardsPanelCloseButton", the claim button "DailyRewardsClaimButton".
engine::GameObject* BuildDailyRewardsPanel(engine::GameObject* canvas, engine::Handle<ui::Button>& close);
// The badge on `button` and the pop-up "DailyRewardPopup" on `canvas` (built last, so it lies
// over the panels), whose open button "DailyRewardPopupOpenButton" shows `panel`.
void BuildDailyRewardReminder(engine::GameObject* canvas, ui::Button* button, engine::GameObject* panel);

}  // namespace hummbox::scenes
