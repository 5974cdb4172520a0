// DeviceCredential: the secret a backend gave this device at its first sign-in, kept in the
// device's data folder so that the device signs in as the same player on every run. One file per
// backend ("device-credential-<16 hex of the backend's name>"), readable by its owner only,
// written atomically. The value is never logged or put in an error text.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hummbox::sessions {

class DeviceCredential {
 public:
  // `backend`: "embedded", or the server's URL.
  DeviceCredential(std::filesystem::path dataFolder, const std::string& backend);

  std::optional<std::string> Load() const;
  // False (and a reason without the secret) when the file cannot be written.
  bool Store(const std::string& credential, std::string& error) const;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace hummbox::sessions
