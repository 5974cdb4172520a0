#include "apps/hummbox/OnlineBackend.h"

#include <stdexcept>

#include "platform/sessions/InstallHttp.h"
#include "server/embedded/EmbeddedServer.h"

namespace hummbox::app {

OnlineBackend::OnlineBackend(const std::string& serverUrl) : url_(serverUrl) {
  if (!url_.empty()) {
    std::string error;
    if (!sessions::HttpServicesConfig{.baseUrl = url_}.Validate(error))
      throw std::invalid_argument("--server " + url_ + ": " + error);
    return;
  }
  server::embedded::EmbeddedBackendConfig config;
  config.storageUrl = "sqlite:";
  config.dataFolder = engine::DeviceConfig::ForUser("backend").dataFolder;
  dataFolder_ = config.dataFolder.string();
  embedded_ =
      std::make_unique<server::embedded::EmbeddedServer>(std::make_shared<server::embedded::EmbeddedBackend>(config));
  url_ = embedded_->Url();
}

OnlineBackend::~OnlineBackend() = default;

void OnlineBackend::Install(engine::Device& device) const {
  sessions::InstallHttpServices(device, {.baseUrl = url_});
}

std::string OnlineBackend::Describe() const {
  return embedded_ ? "embedded backend on " + url_ + " (data in " + dataFolder_ + ")" : "server " + url_;
}

}  // namespace hummbox::app
