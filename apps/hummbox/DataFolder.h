// DataFolder: where a run of the game writes — every device's folder (sign-in, preferences,
// sound-pack cache, analytics, shared pictures), the embedded backend's database and
// certificate, and the process's temporary files. With --data DIR all of it is under DIR; with
// a window and no --data, the user's data folder (devices under "local-party", the backend
// under "backend"); headless without --data, a temporary folder of the run's own, removed when
// this object goes.
//
// Needs: platform/engine (DeviceConfig::ForUser, TempFolder).
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/TempFolder.h"

namespace hummbox::app {

class DataFolder {
 public:
  // `data`: the --data option (empty: none). Points TMPDIR at a folder inside it unless it is
  // the user's data folder.
  DataFolder(const std::string& data, bool window);
  ~DataFolder();
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  // Device i keeps its data in devices() / <device name>.
  const std::filesystem::path& devices() const { return devices_; }
  const std::filesystem::path& backend() const { return backend_; }
  // The devices keep their data from run to run (--data, or the user's folder with a window).
  bool kept() const { return !scratch_; }

 private:
  std::unique_ptr<engine::TempFolder> scratch_;
  std::filesystem::path devices_, backend_;
};

}  // namespace hummbox::app
