/*
 * Keeps one set of backend clients per device, as a service the device itself owns. Install
 * registers the set, and Of and Current look it up through Find, throwing where Find gives null.
 * Rooms are added afterwards with SetRooms, so they can be absent while sign-in and cloud are
 * there.
 */
#include "platform/sessions/OnlineServices.h"

namespace hummbox::sessions {

OnlineServices::OnlineServices(std::shared_ptr<void> support, std::unique_ptr<SignInService> signIn,
                               std::unique_ptr<cloud::CloudStore> cloud)
    : support_(std::move(support)), signIn_(std::move(signIn)), cloud_(std::move(cloud)) {}

OnlineServices& OnlineServices::Install(engine::Device& device, std::shared_ptr<void> support,
                                        std::unique_ptr<SignInService> signIn,
                                        std::unique_ptr<cloud::CloudStore> cloud) {
  // Checked before anything is moved into the device, so a second Install leaves the first set in
  // place.
  if (Find(device)) throw engine::InvalidOperationException("The online services are set up on this device already.");
  return device.AddService<OnlineServices>(std::move(support), std::move(signIn), std::move(cloud));
}

OnlineServices* OnlineServices::Find(const engine::Device& device) {
  return device.FindService<OnlineServices>();
}

OnlineServices& OnlineServices::Of(const engine::Device& device) {
  if (auto* s = Find(device)) return *s;
  throw engine::InvalidOperationException("The online services are not set up on this device.");
}

RoomService& OnlineServices::Rooms() {
  // Stays null until SetRooms has run.
  if (!rooms_) throw engine::InvalidOperationException("Rooms are not set up on this device.");
  return *rooms_;
}

OnlineServices& OnlineServices::Current() {
  return Of(engine::Device::Current());
}

}  // namespace hummbox::sessions
