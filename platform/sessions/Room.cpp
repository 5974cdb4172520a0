/*
 * Runs the parts of a room that do not depend on the service behind it: replacing the snapshot
 * after a save and stopping the network on leaving or deleting. The static coroutines hold the
 * room by shared_ptr, so it outlives the call; the room must therefore be owned by one.
 */
#include "platform/sessions/Room.h"

#include "platform/sessions/RoomFailure.h"
#include "platform/sessions/RoomNetwork.h"

namespace hummbox::sessions {

Room::Room(engine::Device& device, RoomSnapshot snapshot, std::string localPlayerId)
    : device_(device), snapshot_(std::move(snapshot)), localPlayerId_(std::move(localPlayerId)) {}

RoomHostControls& Room::HostControls() {
  if (!IsHost()) std::rethrow_exception(RoomFailure(RoomErrorCode::NotHost));
  return controls_;
}

engine::Task<void> Room::SaveRun(std::shared_ptr<Room> self, engine::Task<RoomSnapshot> call) {
  // Assigned only when the call succeeds; a failure leaves the old snapshot standing.
  self->snapshot_ = co_await call;
}

engine::Task<void> Room::EndRun(std::shared_ptr<Room> self, engine::Task<void> call) {
  std::exception_ptr failure;
  try {
    co_await call;
  } catch (...) {
    // Held back so that the network stops before the caller sees the failure.
    failure = std::current_exception();
  }
  StopRoomNetwork(self->device_);
  if (failure) std::rethrow_exception(failure);
}

engine::Task<void> Room::LeaveAsync() {
  return EndRun(shared_from_this(), IsHost() ? DeleteCall() : LeaveCall());
}

engine::Task<void> RoomHostControls::SaveAsync() {
  RoomChanges changes = std::move(pending_);
  // A moved-from object need not be empty, so the reset keeps saved changes out of the next save.
  pending_ = {};
  return Room::SaveRun(room_.shared_from_this(), room_.SaveCall(std::move(changes)));
}

engine::Task<void> RoomHostControls::DeleteAsync() {
  return Room::EndRun(room_.shared_from_this(), room_.DeleteCall());
}

}  // namespace hummbox::sessions
