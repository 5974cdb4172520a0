#include "platform/sessions/RoomNetwork.h"

#include "platform/net/NetCore.h"
#include "platform/sessions/RoomFailure.h"

namespace hummbox::sessions {

engine::Task<std::shared_ptr<Room>> StartRoomNetworkAsync(engine::Device& device, std::shared_ptr<Room> room,
                                                          std::shared_ptr<net::Transport> transport) {
  bool started = false;
  if (transport) {
    // The game's subscriptions and configuration live on the device's one manager.
    net::NetCore& core = net::NetCore::Install(device);
    started = room->IsHost() ? core.StartHost(transport) : core.StartClient(transport);
  }
  if (started) co_return room;
  // Undone without touching a network that was running before (that is why it would not start).
  try {
    if (room->IsHost())
      co_await room->DeleteCall();
    else
      co_await room->LeaveCall();
  } catch (...) {
    // The room is undone as far as the service lets us; the failure that counts is the relay's.
  }
  std::rethrow_exception(RoomFailure(RoomErrorCode::RelayUnavailable));
}

void StopRoomNetwork(engine::Device& device) {
  auto* core = device.FindService<net::NetCore>();
  if (core && core->IsRunning()) core->Shutdown(false);
}

}  // namespace hummbox::sessions
