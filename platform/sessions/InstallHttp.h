// InstallHttp: gives a device its online services on a hummbox-server: one HttpClient, the
// HTTP sign-in, the HTTP cloud store and the HTTP room client over it (`relay` enters a granted
// room's relay; none: the server node's own relay, HttpRoomService::NodeRelay).
#pragma once

#include "platform/engine/Device.h"
#include "platform/sessions/HttpRoomService.h"
#include "platform/sessions/HttpSignInService.h"
#include "platform/sessions/OnlineServices.h"

namespace hummbox::sessions {

// std::invalid_argument when the config is not usable (an http URL to another machine, say).
OnlineServices& InstallHttpServices(engine::Device& device, HttpServicesConfig config, RelayConnector relay = {});

}  // namespace hummbox::sessions
