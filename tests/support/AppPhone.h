// AppPhone: one run of the app on a phone of a shared party — its device, keeping its data in a
// given folder, and its online services over a backend the phones share. Phones made with the
// same data folder sign in as the same player (a restart, or a second device holding the same
// account). A test's own app adds the components it needs on top. Calls into game code from
// outside a frame go through On(fn).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Party.h"
#include "server/embedded/InstallEmbedded.h"

namespace hummbox::testing {

class AppPhone {
 public:
  AppPhone(engine::Party& party, const std::filesystem::path& folder,
           const std::shared_ptr<server::embedded::EmbeddedBackend>& backend, const std::string& name);

  template <class F>
  decltype(auto) On(F&& f) {
    engine::DeviceScope scope(*device);
    return f();
  }
  server::embedded::ServiceHooks& cloud() { return online->cloud.Hooks(); }

  engine::Device* device = nullptr;
  std::unique_ptr<server::embedded::EmbeddedClients> online;
};

}  // namespace hummbox::testing
