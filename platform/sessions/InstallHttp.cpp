/*
 * Checks the config, builds the HTTP clients around one shared HttpClient and registers them on
 * the device.
 */
#include "platform/sessions/InstallHttp.h"

#include <stdexcept>

namespace hummbox::sessions {

OnlineServices& InstallHttpServices(engine::Device& device, HttpServicesConfig config, RelayConnector relay) {
  std::string error;
  if (!config.Validate(error)) throw std::invalid_argument("online services: " + error);
  // Sign-in, records and rooms share the one client, and so what it trusts.
  auto http = std::make_shared<http::HttpClient>(device, config.caFile);
  // Sign-in comes first because the other two take their tokens from it. Those token sources share
  // its account, so moving signIn into Install later does not disturb them.
  auto signIn = std::make_unique<HttpSignInService>(device, http, config);
  auto cloud =
      std::make_unique<cloud::HttpCloudStore>(http, config.baseUrl, signIn->TokenSource(), config.timeoutSeconds);
  if (!relay) relay = HttpRoomService::NodeRelay();
  auto rooms = std::make_unique<HttpRoomService>(device, http, config.baseUrl, signIn->TokenSource(), std::move(relay));
  // Rooms are built before this, so a throw while building them leaves nothing installed.
  auto& online = OnlineServices::Install(device, http, std::move(signIn), std::move(cloud));
  online.SetRooms(std::move(rooms));
  return online;
}

}  // namespace hummbox::sessions
