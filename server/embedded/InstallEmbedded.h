// InstallEmbedded: gives a device its online services over an in-process backend and hands
// back the clients, whose Hooks() a test drives.
//
//   auto backend = std::make_shared<EmbeddedBackend>();           // shared by a party's devices
//   auto clients = InstallEmbeddedServices(device, backend);
//   clients.cloud.Hooks().FailNext("Save", 2);
#pragma once

#include <memory>

#include "platform/engine/Device.h"
#include "server/embedded/EmbeddedBackend.h"
#include "server/embedded/EmbeddedCloudStore.h"
#include "server/embedded/EmbeddedRoomService.h"
#include "server/embedded/EmbeddedSignInService.h"

namespace hummbox::server::embedded {

struct EmbeddedClients {
  EmbeddedSignInService& signIn;
  EmbeddedCloudStore& cloud;
  EmbeddedRoomService& rooms;
};

EmbeddedClients InstallEmbeddedServices(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend);

}  // namespace hummbox::server::embedded
