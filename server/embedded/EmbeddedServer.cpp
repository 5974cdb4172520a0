#include "server/embedded/EmbeddedServer.h"

#include <stdexcept>

namespace hummbox::server::embedded {
namespace {

http::ApiConfig LoopbackConfig(int threads) {
  http::ApiConfig c;
  c.host = "127.0.0.1";
  c.port = 0;
  c.threads = threads;
  c.logRequests = false;                          // the game's own log is the place for what matters to a player
  c.maxConnectionsPerAddress = c.maxConnections;  // every device of a local party is this machine
  return c;
}

relay::RelayConfig LoopbackRelay() {
  relay::RelayConfig c;
  c.address = "127.0.0.1";
  c.port = 0;
  return c;
}

}  // namespace

EmbeddedServer::EmbeddedServer(std::shared_ptr<EmbeddedBackend> backend, int threads)
    : backend_(std::move(backend)),
      // Only this machine's own devices sign in and make rooms here.
      routes_(backend_->Auth(), backend_->Records(), auth::RateLimitConfig{.perMinute = 0}),
      roomRoutes_(backend_->Auth(), backend_->Rooms(), auth::RateLimitConfig{.perMinute = 0}),
      api_(routes_, LoopbackConfig(threads), {}),
      relay_(backend_->Rooms(), LoopbackRelay()) {
  std::string error;
  if (!api_.Bind(error)) throw std::runtime_error("embedded backend: " + error);
  if (!relay_.Start(error)) throw std::runtime_error("embedded backend relay: " + error);
  // Clients reach a room's relay at its node's name, as on hummbox-server.
  backend_->Rooms().SetNode("127.0.0.1:" + std::to_string(relay_.port()));
  routes_.Mount([this](const http::Request& r) { return roomRoutes_.Handle(r); });
  relayThread_ = std::thread([this] { relay_.Run(); });
  // The room directory hears from this node while it lives, and rooms an earlier run left in a
  // kept SQLite file (their relay died with it) go once their node has been silent long enough.
  // A failed beat (the directory is this process's own file) is tried again on the next one.
  heartbeat_.emplace(backend_->Rooms());
  thread_ = std::thread([this] { api_.Run(); });
}

EmbeddedServer::~EmbeddedServer() {
  api_.Stop();
  if (thread_.joinable()) thread_.join();
  heartbeat_.reset();
  relay_.Stop();
  if (relayThread_.joinable()) relayThread_.join();
  backend_->Storage().Flush();
}

std::string EmbeddedServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(api_.port());
}

}  // namespace hummbox::server::embedded
