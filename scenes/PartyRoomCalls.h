// PartyRoomCalls: how a device of the party gets into its room — the one place the party's
// players (bots included) call the room controller's operations, so that pressing the main
// menu's room buttons instead is a change of this file alone. Each call is the room controller's
// own operation (create, join by code, quick play), with its gate, bring-up and failure text.
//
//   RoomPlan plan{.kind = RoomPlan::Kind::JoinByCode, .code = "K3X9QA"};
//   auto task = PartyRoomCalls::Enter(session, plan);   // the room, or none (see LastJoinError)
//
// Needs: multiplayer (SessionManager).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "multiplayer/SessionManager.h"
#include "platform/engine/Task.h"
#include "platform/sessions/Room.h"

namespace hummbox::scenes {

struct RoomPlan {
  enum class Kind { CreatePrivate, QuickPlay, JoinByCode };
  Kind kind = Kind::CreatePrivate;
  std::string code;           // JoinByCode: the room's code
  std::int32_t capacity = 4;  // CreatePrivate: 2 to 4 players
};

class PartyRoomCalls {
 public:
  static engine::Task<std::shared_ptr<sessions::Room>> Enter(multiplayer::SessionManager& session,
                                                             const RoomPlan& plan);
};

}  // namespace hummbox::scenes
