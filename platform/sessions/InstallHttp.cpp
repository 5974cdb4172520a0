#include "platform/sessions/InstallHttp.h"

#include <stdexcept>

namespace hummbox::sessions {

OnlineServices& InstallHttpServices(engine::Device& device, HttpServicesConfig config, RelayConnector relay) {
  std::string error;
  if (!config.Validate(error)) throw std::invalid_argument("online services: " + error);
  auto http = std::make_shared<http::HttpClient>(device);
  auto signIn = std::make_unique<HttpSignInService>(device, http, config);
  // Every client of the device trusts what its sign-in trusts.
  auto cloud = std::make_unique<cloud::HttpCloudStore>(http, config.baseUrl, signIn->TokenSource(),
                                                       config.timeoutSeconds, config.caFile);
  if (!relay) relay = HttpRoomService::NodeRelay();
  auto rooms = std::make_unique<HttpRoomService>(device, http, config.baseUrl, signIn->TokenSource(), std::move(relay),
                                                 10, config.caFile);
  auto& online = OnlineServices::Install(device, http, std::move(signIn), std::move(cloud));
  online.SetRooms(std::move(rooms));
  return online;
}

}  // namespace hummbox::sessions
