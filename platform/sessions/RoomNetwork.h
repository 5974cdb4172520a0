// RoomNetwork: how a room client starts and stops the device's networking layer (NetCore) for a
// room — as host for the room's creator, as client for a joiner — and undoes a room whose
// networking would not start, so that a failed create or join leaves nothing behind.
#pragma once

#include <memory>

#include "platform/engine/Device.h"
#include "platform/engine/Task.h"
#include "platform/net/Transport.h"
#include "platform/sessions/Room.h"

namespace hummbox::sessions {

// Starts the networking layer over `transport` (none: the relay would not admit us) as host
// when `room` is hosted by this device, else as client. On failure the room is left again (the
// host deletes it) and the task fails with "relay_unavailable".
engine::Task<std::shared_ptr<Room>> StartRoomNetworkAsync(engine::Device& device, std::shared_ptr<Room> room,
                                                          std::shared_ptr<net::Transport> transport);
// Stops the networking layer when it runs (queued messages are delivered first).
void StopRoomNetwork(engine::Device& device);

}  // namespace hummbox::sessions
