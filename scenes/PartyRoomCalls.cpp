#include "scenes/PartyRoomCalls.h"

namespace hummbox::scenes {

engine::Task<std::shared_ptr<sessions::Room>> PartyRoomCalls::Enter(multiplayer::SessionManager& session,
                                                                    const RoomPlan& plan) {
  switch (plan.kind) {
    case RoomPlan::Kind::CreatePrivate:
      // As the lobby's create button: its name (the default), its capacity, private, no password.
      return session.CreateSession({}, plan.capacity, true);
    case RoomPlan::Kind::QuickPlay:
      return session.JoinRandomPublicSession();
    case RoomPlan::Kind::JoinByCode:
      return session.JoinSessionByCode(plan.code);
  }
  return engine::Task<std::shared_ptr<sessions::Room>>::FromResult(std::shared_ptr<sessions::Room>());
}

}  // namespace hummbox::scenes
