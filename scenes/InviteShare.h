// InviteShare: the lobby's invite sharing — the ShareManager behind the HUD's share button, with
// the lobby's buttons and the top bar's settings button hidden while the screen is captured, so
// the picture shows the room, its players and its code rather than controls.
//
// Needs: match (ImitorUIManager), multiplayer (ShareManager).
#pragma once

#include "match/ImitorUIManager.h"
#include "multiplayer/ShareManager.h"

namespace hummbox::scenes {

multiplayer::ShareManager* BuildInviteShare(match::ImitorUIManager& hud);

}  // namespace hummbox::scenes
