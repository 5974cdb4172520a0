// EmbeddedServer: the backend's HTTP API and its rooms' relay served from inside the game's own
// process, on 127.0.0.1 and free ports, over an EmbeddedBackend — so one command gives a working
// game with no set-up, and the game talks to it exactly as it would to a shared hummbox-server:
// sign-in, records, the room API (RoomRoutes) and the ENet relay (Relay) of the same libraries.
// The server and the relay run on threads of their own; the destructor stops them and flushes
// the storage.
//
// Needs: server/embedded (EmbeddedBackend), server/http (Routes, RoomRoutes, ApiServer),
// server/relay (Relay), server/rooms (RoomHeartbeat).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "server/embedded/EmbeddedBackend.h"
#include "server/http/ApiServer.h"
#include "server/http/RoomRoutes.h"
#include "server/http/Routes.h"
#include "server/relay/Relay.h"
#include "server/rooms/RoomHeartbeat.h"

namespace hummbox::server::embedded {

class EmbeddedServer {
 public:
  // std::runtime_error when it cannot listen.
  EmbeddedServer(std::shared_ptr<EmbeddedBackend> backend, int threads = 2);
  ~EmbeddedServer();
  EmbeddedServer(const EmbeddedServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string Url() const;
  // The relay's UDP port on 127.0.0.1.
  std::uint16_t RelayPort() const { return relay_.port(); }

 private:
  std::shared_ptr<EmbeddedBackend> backend_;
  http::Routes routes_;
  http::RoomRoutes roomRoutes_;
  http::ApiServer api_;
  relay::Relay relay_;
  std::thread thread_, relayThread_;
  std::optional<rooms::RoomHeartbeat> heartbeat_;
};

}  // namespace hummbox::server::embedded
