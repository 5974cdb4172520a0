/*
 * Adds a device with the given data folder to the party and then, inside a DeviceScope for it,
 * installs online services that work on the shared backend.
 */
#include "tests/support/AppPhone.h"

namespace hummbox::testing {

AppPhone::AppPhone(engine::Party& party, const std::filesystem::path& folder,
                   const std::shared_ptr<server::embedded::EmbeddedBackend>& backend, const std::string& name) {
  engine::DeviceConfig config = party.Config(name);
  config.dataFolder = folder;
  device = &party.AddDevice(config);
  engine::DeviceScope scope(*device);
  online = std::make_unique<server::embedded::EmbeddedClients>(
      server::embedded::InstallEmbeddedServices(*device, backend));
}

}  // namespace hummbox::testing
