/*
 * Runs an HTTPS server for one folder on its own thread. The constructor loads or makes the
 * certificate, mounts the folder, binds and then starts the thread; the destructor stops the
 * server before joining.
 */
#include "server/embedded/EmbeddedWebFolder.h"

#include <stdexcept>

#include "server/common/SelfSignedCertificate.h"

namespace hummbox::server::embedded {

EmbeddedWebFolder::EmbeddedWebFolder(std::shared_ptr<EmbeddedBackend> backend, std::filesystem::path folder,
                                     const std::filesystem::path& certificateFolder)
    : backend_(std::move(backend)),
      folder_(std::move(folder)),
      routes_(backend_->Auth(), backend_->Records(), auth::RateLimitConfig{.perMinute = 0}) {
  crypto::SelfSignedCertificate tls;
  std::string error;
  if (!crypto::SelfSignedCertificate::LoadOrMake(certificateFolder, tls, error))
    throw std::runtime_error("embedded web folder: " + error);
  certificate_ = tls.certificateFile();
  // The routes are given the address of folder_, which is declared before them and so is destroyed
  // after them.
  routes_.ServeWebFolder(&folder_);
  http::ApiConfig config;
  config.host = "127.0.0.1";
  config.port = 0;
  config.threads = 2;
  config.logRequests = false;
  config.tlsCertFile = tls.certificateFile().string();
  config.tlsKeyFile = tls.keyFile().string();
  api_ = std::make_unique<http::ApiServer>(routes_, config, nullptr);
  // Binding happens before the thread starts, so a failure throws with no thread to join, and
  // Url() has the real port in place of 0.
  if (!api_->Bind(error)) throw std::runtime_error("embedded web folder: " + error);
  thread_ = std::thread([this] { api_->Run(); });
}

EmbeddedWebFolder::~EmbeddedWebFolder() {
  api_->Stop();
  if (thread_.joinable()) thread_.join();
}

std::string EmbeddedWebFolder::Url() const {
  return "https://127.0.0.1:" + std::to_string(api_->port()) + "/sounds/";
}

std::string EmbeddedWebFolder::ProbeUrl() const {
  return "https://127.0.0.1:" + std::to_string(api_->port()) + "/generate_204";
}

}  // namespace hummbox::server::embedded
