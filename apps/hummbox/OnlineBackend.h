// OnlineBackend: where the game's devices find their online services. By default the backend
// runs inside the game's process (the embedded backend: the server's own services on 127.0.0.1,
// SQLite and its certificate in the folder the run gives it); with --server URL every device talks to that shared
// hummbox-server instead. Either way the devices use the HTTP sign-in, cloud store and room
// client, and a room's networking goes over that backend's relay.
//
// The sound pack's web folder comes from the same place: the embedded backend serves the pack
// shipped in assets/soundpack over HTTPS with a certificate of its own, which the devices trust
// for it alone; an HTTPS server's folder is its /sounds/ (a plain-HTTP one gives none, so the
// built-in sounds stand). A device whose services.json has a "sounds" section keeps its own.
// The connectivity probe ("connectivity" settings) is the same HTTPS server's /generate_204; a
// device whose services.json has that section keeps its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Device.h"

namespace hummbox::server::embedded {
class EmbeddedServer;
class EmbeddedWebFolder;
}  // namespace hummbox::server::embedded

namespace hummbox::app {

class OnlineBackend {
 public:
  // Empty `serverUrl`: the embedded backend, its data in `dataFolder`. `caFile`: the trusted
  // roots for an HTTPS server (empty: the system's). Throws std::exception with a reason on failure.
  OnlineBackend(const std::string& serverUrl, const std::string& caFile, const std::filesystem::path& dataFolder);
  ~OnlineBackend();

  // Gives a device its online services.
  void Install(engine::Device& device) const;
  // For the start-up log line.
  std::string Describe() const;

 private:
  std::string url_;
  std::string caFile_;
  std::string dataFolder_;
  std::unique_ptr<server::embedded::EmbeddedServer> embedded_;
  std::unique_ptr<server::embedded::EmbeddedWebFolder> webFolder_;
  std::string soundsUrl_;
  std::string soundsCertificate_;
  std::string probeUrl_;
};

}  // namespace hummbox::app
