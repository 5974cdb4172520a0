#include "server/embedded/EmbeddedServer.h"

#include <stdexcept>

namespace hummbox::server::embedded {
namespace {

http::ApiConfig LoopbackConfig(int threads) {
  http::ApiConfig c;
  c.host = "127.0.0.1";
  c.port = 0;
  c.threads = threads;
  c.logRequests = false;  // the game's own log is the place for what matters to a player
  return c;
}

}  // namespace

EmbeddedServer::EmbeddedServer(std::shared_ptr<EmbeddedBackend> backend, int threads)
    : backend_(std::move(backend)),
      // Only this machine's own devices sign in here.
      routes_(backend_->Auth(), backend_->Records(), auth::RateLimitConfig{.perMinute = 0}),
      api_(routes_, LoopbackConfig(threads), {}) {
  std::string error;
  if (!api_.Bind(error)) throw std::runtime_error("embedded backend: " + error);
  thread_ = std::thread([this] { api_.Run(); });
}

EmbeddedServer::~EmbeddedServer() {
  api_.Stop();
  if (thread_.joinable()) thread_.join();
  backend_->Storage().Flush();
}

std::string EmbeddedServer::Url() const {
  return "http://127.0.0.1:" + std::to_string(api_.port());
}

}  // namespace hummbox::server::embedded
