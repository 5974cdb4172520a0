#include "apps/hummbox/DataFolder.h"

#include <cstdlib>

#include "platform/engine/Device.h"

namespace hummbox::app {

DataFolder::DataFolder(const std::string& data, bool window) {
  std::filesystem::path root;
  if (!data.empty()) {
    root = data;
  } else if (window) {
    devices_ = engine::DeviceConfig::ForUser("local-party").dataFolder;
    backend_ = engine::DeviceConfig::ForUser("backend").dataFolder;
    return;
  } else {
    scratch_ = std::make_unique<engine::TempFolder>("run");
    root = scratch_->path();
  }
  devices_ = root;
  backend_ = root / "backend";
  // Whatever the run's libraries put in the temporary folder lands here too (before any thread
  // starts, so no one reads the variable as it changes).
  std::filesystem::path temp = root / "tmp";
  std::error_code ec;
  std::filesystem::create_directories(temp, ec);
  if (!ec) ::setenv("TMPDIR", temp.c_str(), 1);
}

DataFolder::~DataFolder() = default;

}  // namespace hummbox::app
