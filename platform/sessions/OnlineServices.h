// OnlineServices: where the game finds its device's backend clients — the sign-in service, the
// cloud store and the room client. The app (or a test) installs one set per device; the game's code asks for it:
//
//   auto& online = sessions::OnlineServices::Current();   // or Of(device)
//   co_await online.SignIn().SignInAnonymouslyAsync();
//
// `support` is whatever the two clients stand on (the HTTP client, an in-process backend); it is
// released after them.
#pragma once

#include <memory>

#include "platform/cloud/CloudStore.h"
#include "platform/engine/Device.h"
#include "platform/sessions/RoomService.h"
#include "platform/sessions/SignInService.h"

namespace hummbox::sessions {

class OnlineServices : public engine::Service {
 public:
  OnlineServices(std::shared_ptr<void> support, std::unique_ptr<SignInService> signIn,
                 std::unique_ptr<cloud::CloudStore> cloud);

  // Installs the device's set; InvalidOperationException when it has one already.
  static OnlineServices& Install(engine::Device& device, std::shared_ptr<void> support,
                                 std::unique_ptr<SignInService> signIn, std::unique_ptr<cloud::CloudStore> cloud);
  static OnlineServices* Find(const engine::Device& device);
  // InvalidOperationException "The online services are not set up on this device." when none.
  static OnlineServices& Of(const engine::Device& device);
  // The current device's (Of(engine::Device::Current())).
  static OnlineServices& Current();

  SignInService& SignIn() { return *signIn_; }
  cloud::CloudStore& Cloud() { return *cloud_; }
  // The room client; InvalidOperationException "Rooms are not set up on this device." when none.
  RoomService& Rooms();
  void SetRooms(std::unique_ptr<RoomService> rooms) { rooms_ = std::move(rooms); }

 private:
  std::shared_ptr<void> support_;  // first in, last out
  std::unique_ptr<SignInService> signIn_;
  std::unique_ptr<cloud::CloudStore> cloud_;
  std::unique_ptr<RoomService> rooms_;
};

}  // namespace hummbox::sessions
