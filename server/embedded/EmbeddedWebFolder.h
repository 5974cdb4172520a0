// EmbeddedWebFolder: the sound pack's web folder served from inside the game's own process over
// HTTPS on 127.0.0.1 and a free port, as the sound-pack updater requires. The certificate is the
// backend's own: made (owner-only, in the backend's data folder) on first start and kept, and the
// game trusts exactly that certificate for this folder. The same API routes answer here too.
//
// Needs: server/embedded (EmbeddedBackend), server/webfolder, server/http, server/common
// (SelfSignedCertificate).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "server/embedded/EmbeddedBackend.h"
#include "server/http/ApiServer.h"
#include "server/http/Routes.h"
#include "server/webfolder/WebFolder.h"

namespace hummbox::server::embedded {

class EmbeddedWebFolder {
 public:
  // Serves `folder`; the certificate lives in `certificateFolder`. std::runtime_error when the
  // certificate cannot be made or the server cannot listen.
  EmbeddedWebFolder(std::shared_ptr<EmbeddedBackend> backend, std::filesystem::path folder,
                    const std::filesystem::path& certificateFolder);
  ~EmbeddedWebFolder();
  EmbeddedWebFolder(const EmbeddedWebFolder&) = delete;

  // "https://127.0.0.1:<port>/sounds/"
  std::string Url() const;
  // "https://127.0.0.1:<port>/generate_204": the connectivity probe, over the same HTTPS.
  std::string ProbeUrl() const;
  // The one certificate to trust for Url().
  const std::filesystem::path& CertificateFile() const { return certificate_; }

 private:
  std::shared_ptr<EmbeddedBackend> backend_;
  webfolder::WebFolder folder_;
  std::filesystem::path certificate_;
  http::Routes routes_;
  std::unique_ptr<http::ApiServer> api_;
  std::thread thread_;
};

}  // namespace hummbox::server::embedded
