// ShareSheet: hands one image with a message and a title to the system's share sheet.
//
// On a desktop there is no share sheet, so a share lands where a player can pick it up: the
// image is copied, and the title and message are written to a text file beside it, into the
// "Shared" folder of the device's data folder (same file name, replaced by the next share of that
// name); the message goes on the clipboard; and the log says where it went. The caller never
// learns whether the player went on to send it, as with a phone's sheet.
//
// Needs: platform/engine (Device services, FileUtil, Log), SDL2 (clipboard).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Device.h"

namespace hummbox::share {

struct ShareRecord {
  bool ok = false;
  std::filesystem::path image;  // the copy in the "Shared" folder
  std::filesystem::path text;   // title and message beside it
  std::string message;
  std::string title;
  std::string error;  // why it failed, when it did
};

class ShareSheet : public engine::Service {
 public:
  static constexpr const char* kFolderName = "Shared";

  explicit ShareSheet(engine::Device& device);
  static ShareSheet& Of(engine::Device& device);

  ShareRecord ShareImage(const std::filesystem::path& image, const std::string& message, const std::string& title);

  // Where the message goes; by default SDL's clipboard when SDL's video runs (else nowhere).
  void SetClipboard(std::function<bool(const std::string&)> clipboard) { clipboard_ = std::move(clipboard); }
  const std::filesystem::path& folder() const { return folder_; }
  // Every share asked for on this device, oldest first (tests read it).
  const std::vector<ShareRecord>& shares() const { return shares_; }

 private:
  engine::Device& device_;
  std::filesystem::path folder_;
  std::function<bool(const std::string&)> clipboard_;
  std::vector<ShareRecord> shares_;
};

// Shares on the current device.
ShareRecord ShareImage(const std::filesystem::path& image, const std::string& message, const std::string& title);

}  // namespace hummbox::share
