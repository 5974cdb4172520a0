// OnlineBackend: where the game's devices find their online services. By default the backend
// runs inside the game's process (the embedded backend: the server's own services on 127.0.0.1,
// SQLite in the user's data folder); with --server URL every device talks to that shared
// hummbox-server instead. Either way the devices use the HTTP sign-in and cloud store.
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Device.h"

namespace hummbox::server::embedded {
class EmbeddedServer;
}

namespace hummbox::app {

class OnlineBackend {
 public:
  // Empty `serverUrl`: the embedded backend. Throws std::exception with a reason on failure.
  explicit OnlineBackend(const std::string& serverUrl);
  ~OnlineBackend();

  // Gives a device its online services.
  void Install(engine::Device& device) const;
  // For the start-up log line.
  std::string Describe() const;

 private:
  std::string url_;
  std::string dataFolder_;
  std::unique_ptr<server::embedded::EmbeddedServer> embedded_;
};

}  // namespace hummbox::app
