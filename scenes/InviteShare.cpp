/*
 * Creates the share manager under the HUD's object and fills its hide list from the HUD's button
 * fields, so it must run after the lobby and top bar are built: an empty handle is skipped.
 */
#include "scenes/InviteShare.h"

#include "platform/engine/Device.h"

namespace hummbox::scenes {

multiplayer::ShareManager* BuildInviteShare(match::ImitorUIManager& hud) {
  engine::GameObject* host = hud.device().CreateObject("ShareManager", &hud.gameObject());
  auto* share = host->AddComponent<multiplayer::ShareManager>();
  for (const engine::Handle<ui::Button>& button :
       {hud.startGameButton, hud.sharePartyButton, hud.leavePartyButton, hud.previousSoundThemeButton,
        hud.nextSoundThemeButton, hud.m_SettingsButton})
    if (ui::Button* b = button.Get()) share->m_UIToDisableOnShare.emplace_back(&b->gameObject());
  hud.shareManager = share;
  return share;
}

}  // namespace hummbox::scenes
