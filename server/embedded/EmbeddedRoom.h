// EmbeddedRoom: a Room of the in-process backend; its save, delete and leave go to the server's
// RoomService through the room client's hooked calls ("SaveRoom", "DeleteRoom", "LeaveRoom").
#pragma once

#include <memory>

#include "platform/sessions/Room.h"
#include "server/embedded/EmbeddedBackend.h"
#include "server/embedded/EmbeddedCalls.h"
#include "server/embedded/EmbeddedSignInService.h"

namespace hummbox::server::embedded {

// What the room client's calls share with its rooms.
struct EmbeddedRoomContext {
  std::shared_ptr<EmbeddedBackend> backend;
  std::shared_ptr<EmbeddedAccount> account;
  sessions::DeviceCredential credential;
  std::shared_ptr<EmbeddedCalls> calls;
  std::string Player() const { return EmbeddedSignInService::CurrentPlayer(*backend, *account, credential); }
};

class EmbeddedRoom final : public sessions::Room {
 public:
  EmbeddedRoom(engine::Device& device, sessions::RoomSnapshot snapshot, std::string localPlayerId,
               std::shared_ptr<const EmbeddedRoomContext> context);

 protected:
  engine::Task<sessions::RoomSnapshot> SaveCall(sessions::RoomChanges changes) override;
  engine::Task<void> DeleteCall() override;
  engine::Task<void> LeaveCall() override;

 private:
  std::shared_ptr<const EmbeddedRoomContext> context_;
};

}  // namespace hummbox::server::embedded
