// EmbeddedRoomService: the room client of a device whose backend runs in this process. It calls
// the server's own RoomService for the player of the device's EmbeddedSignInService session,
// answers on a later frame through ServiceHooks ("CreateRoom", "JoinRoomByCode",
// "MatchOrCreateRoom", "QueryRooms", and the rooms' "SaveRoom", "DeleteRoom", "LeaveRoom"; each
// logged body is the call's JSON, a password shown as "***"), and starts the device's
// networking layer over the backend's EmbeddedRelay. A quick match searches again every 0.1 s of
// the device's real time until its time-out, then creates.
//
// Needs: platform/sessions, server/embedded (EmbeddedBackend, EmbeddedRelay, EmbeddedRoom).
#pragma once

#include <memory>
#include <optional>

#include "platform/sessions/RoomService.h"
#include "server/embedded/EmbeddedRoom.h"

namespace hummbox::server::embedded {

class EmbeddedRoomService final : public sessions::RoomService {
 public:
  EmbeddedRoomService(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend,
                      const EmbeddedSignInService& signIn);

  engine::Task<std::shared_ptr<sessions::Room>> CreateAsync(sessions::RoomCreateOptions options) override;
  engine::Task<std::shared_ptr<sessions::Room>> JoinByCodeAsync(std::string code,
                                                                sessions::RoomJoinOptions options) override;
  engine::Task<std::shared_ptr<sessions::Room>> MatchOrCreateAsync(sessions::QuickMatchOptions match,
                                                                   sessions::RoomCreateOptions create) override;
  engine::Task<std::vector<sessions::RoomSummary>> QueryAsync(std::vector<sessions::RoomFilter> filters) override;

  ServiceHooks& Hooks() { return context_->calls->hooks(); }

 private:
  // A grant and the player it was made for.
  struct Granted {
    rooms::RoomGrant grant;
    std::string playerId;
  };
  static engine::Task<std::shared_ptr<sessions::Room>> BringUp(engine::Device& device,
                                                               std::shared_ptr<const EmbeddedRoomContext> context,
                                                               engine::Task<Granted> call);
  static engine::Task<std::shared_ptr<sessions::Room>> MatchRun(engine::Device& device,
                                                                std::shared_ptr<const EmbeddedRoomContext> context,
                                                                sessions::QuickMatchOptions match,
                                                                sessions::RoomCreateOptions create,
                                                                engine::Task<std::optional<Granted>> first);

  engine::Device& device_;
  std::shared_ptr<EmbeddedRoomContext> context_;
};

}  // namespace hummbox::server::embedded
