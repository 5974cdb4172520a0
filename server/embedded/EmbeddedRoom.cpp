/*
 * Carries out a room's save, delete and leave against the backend's room service. Each override
 * hands a lambda to the shared calls object, which gives back the task; the acting player is
 * looked up when the lambda runs, not when the task is made.
 */
#include "server/embedded/EmbeddedRoom.h"

#include "platform/sessions/RoomJson.h"

namespace hummbox::server::embedded {

EmbeddedRoom::EmbeddedRoom(engine::Device& device, sessions::RoomSnapshot snapshot, std::string localPlayerId,
                           std::shared_ptr<const EmbeddedRoomContext> context)
    : Room(device, std::move(snapshot), std::move(localPlayerId)), context_(std::move(context)) {}

engine::Task<sessions::RoomSnapshot> EmbeddedRoom::SaveCall(sessions::RoomChanges changes) {
  nlohmann::json body = sessions::ToJson(changes);
  body["room"] = Id();
  // The lambda holds the context, id and changes by value, so it can run later without touching
  // this room.
  return context_->calls->Run<sessions::RoomSnapshot>("SaveRoom", body.dump(), [c = context_, id = Id(), changes] {
    return c->backend->Rooms().Save(c->Player(), id, changes);
  });
}

engine::Task<void> EmbeddedRoom::DeleteCall() {
  return context_->calls->Run<void>("DeleteRoom", Id(),
                                    [c = context_, id = Id()] { c->backend->Rooms().Delete(c->Player(), id); });
}

engine::Task<void> EmbeddedRoom::LeaveCall() {
  return context_->calls->Run<void>("LeaveRoom", Id(),
                                    [c = context_, id = Id()] { c->backend->Rooms().Leave(c->Player(), id); });
}

}  // namespace hummbox::server::embedded
