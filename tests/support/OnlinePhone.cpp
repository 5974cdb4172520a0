#include "tests/support/OnlinePhone.h"

namespace hummbox::testing {

OnlinePhone::OnlinePhone(std::shared_ptr<server::embedded::EmbeddedBackend> backend)
    : device_(&party_.AddDevice("phone")) {
  engine::DeviceScope scope(*device_);
  online_ = std::make_unique<server::embedded::EmbeddedClients>(
      server::embedded::InstallEmbeddedServices(*device_, std::move(backend)));
}

}  // namespace hummbox::testing
