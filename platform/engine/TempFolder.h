// TempFolder: a fresh folder under the system's temporary folder that removes itself when it
// goes. A process that is killed cannot remove its folders, so each one holds a lock on a marker
// file inside it for as long as it lives; the first folder a process makes sweeps away the
// folders of this kind whose marker nobody holds any more (their owner is gone).
//
// Needs: POSIX (mkdtemp, flock).
#pragma once

#include <filesystem>
#include <string>

namespace hummbox::engine {

class TempFolder {
 public:
  static constexpr const char* kPrefix = "hummbox-";
  static constexpr const char* kMarker = ".hummbox-owner";

  // A new folder "<base>/hummbox-<tag>-XXXXXX"; base: the system's temporary folder when empty.
  explicit TempFolder(const std::string& tag, std::filesystem::path base = {});
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Removes the folders under `base` that a process left behind when it died; how many.
  static int SweepAbandoned(const std::filesystem::path& base);

 private:
  std::filesystem::path path_;
  int lock_ = -1;
};

}  // namespace hummbox::engine
