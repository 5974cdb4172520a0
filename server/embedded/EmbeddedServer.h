// EmbeddedServer: the backend's HTTP API served from inside the game's own process, on
// 127.0.0.1 and a free port, over an EmbeddedBackend — so one command gives a working game with
// no set-up, and the game talks to it exactly as it would to a shared hummbox-server.
// The server runs on threads of its own; the destructor stops it and flushes the storage.
//
// Needs: server/embedded (EmbeddedBackend), server/http (Routes, ApiServer).
#pragma once

#include <memory>
#include <string>
#include <thread>

#include "server/embedded/EmbeddedBackend.h"
#include "server/http/ApiServer.h"
#include "server/http/Routes.h"

namespace hummbox::server::embedded {

class EmbeddedServer {
 public:
  // std::runtime_error when it cannot listen.
  EmbeddedServer(std::shared_ptr<EmbeddedBackend> backend, int threads = 2);
  ~EmbeddedServer();
  EmbeddedServer(const EmbeddedServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string Url() const;

 private:
  std::shared_ptr<EmbeddedBackend> backend_;
  http::Routes routes_;
  http::ApiServer api_;
  std::thread thread_;
};

}  // namespace hummbox::server::embedded
