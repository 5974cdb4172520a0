/*
 * Builds the sign-in, cloud and room clients over one backend and installs them on the device;
 * sign-in comes first because the others take it.
 */
#include "server/embedded/InstallEmbedded.h"

#include "platform/sessions/OnlineServices.h"

namespace hummbox::server::embedded {

EmbeddedClients InstallEmbeddedServices(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend) {
  auto signIn = std::make_unique<EmbeddedSignInService>(device, backend);
  auto cloud = std::make_unique<EmbeddedCloudStore>(device, backend, *signIn);
  auto rooms = std::make_unique<EmbeddedRoomService>(device, backend, *signIn);
  // References are taken before the moves empty the pointers; moving a unique_ptr leaves its
  // object in place.
  EmbeddedClients clients{*signIn, *cloud, *rooms};
  sessions::OnlineServices::Install(device, backend, std::move(signIn), std::move(cloud)).SetRooms(std::move(rooms));
  return clients;
}

}  // namespace hummbox::server::embedded
