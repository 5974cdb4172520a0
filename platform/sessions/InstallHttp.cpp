#include "platform/sessions/InstallHttp.h"

#include <stdexcept>

namespace hummbox::sessions {

OnlineServices& InstallHttpServices(engine::Device& device, HttpServicesConfig config) {
  std::string error;
  if (!config.Validate(error)) throw std::invalid_argument("online services: " + error);
  auto http = std::make_shared<http::HttpClient>(device);
  auto signIn = std::make_unique<HttpSignInService>(device, http, config);
  auto cloud =
      std::make_unique<cloud::HttpCloudStore>(http, config.baseUrl, signIn->TokenSource(), config.timeoutSeconds);
  return OnlineServices::Install(device, http, std::move(signIn), std::move(cloud));
}

}  // namespace hummbox::sessions
