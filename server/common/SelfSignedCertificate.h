// SelfSignedCertificate: a certificate and key of this machine's own for HTTPS on loopback — an
// EC P-256 key and a certificate for 127.0.0.1 and localhost, signed by that key. Made once into
// a folder (owner-only files) and loaded again on later starts, so a client can trust exactly
// this certificate.
//
// Needs: OpenSSL (libcrypto).
#pragma once

#include <filesystem>
#include <string>

namespace hummbox::server::crypto {

class SelfSignedCertificate {
 public:
  static constexpr const char* kCertificateFile = "loopback-cert.pem";
  static constexpr const char* kKeyFile = "loopback-key.pem";

  // The pair in `folder`, made when either file is missing; false with a reason on failure.
  static bool LoadOrMake(const std::filesystem::path& folder, SelfSignedCertificate& out, std::string& error);

  const std::filesystem::path& certificateFile() const { return certificate_; }
  const std::filesystem::path& keyFile() const { return key_; }

 private:
  static bool Make(const std::filesystem::path& folder, std::string& error);

  std::filesystem::path certificate_;
  std::filesystem::path key_;
};

}  // namespace hummbox::server::crypto
