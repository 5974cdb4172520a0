/*
 * Copies an image into the share folder, writes the title and message to a text file beside it,
 * then offers the message to the clipboard. Each file step runs only if the one before it
 * succeeded, and the first failure fills in the record's error. The clipboard's result changes
 * only the log line. The record is kept and returned whether the share worked or not.
 */
#include "platform/share/ShareSheet.h"

#include <SDL.h>

#include <system_error>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Log.h"

namespace hummbox::share {

namespace fs = std::filesystem;

namespace {
bool SdlClipboard(const std::string& text) {
  // Without a running video subsystem SDL has no clipboard to write to.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  return SDL_SetClipboardText(text.c_str()) == 0;
}
}  // namespace

ShareSheet::ShareSheet(engine::Device& device)
    : device_(device), folder_(device.app().persistentDataPath() / kFolderName), clipboard_(SdlClipboard) {}

ShareSheet& ShareSheet::Of(engine::Device& device) {
  if (auto* s = device.FindService<ShareSheet>()) return *s;
  return device.AddService<ShareSheet>(device);
}

ShareRecord ShareSheet::ShareImage(const fs::path& image, const std::string& message, const std::string& title) {
  ShareRecord r;
  r.message = message;
  r.title = title;
  std::error_code ec;
  if (image.empty() || !fs::is_regular_file(image, ec)) {
    r.error = "The image to share does not exist.";
  } else if (fs::create_directories(folder_, ec), ec) {
    // Chosen by ec alone: create_directories also returns false when the folder already exists.
    r.error = "Could not create the share folder: " + ec.message();
  } else {
    r.image = folder_ / image.filename();
    r.text = folder_ / (image.stem().string() + ".txt");
    // If the caller shares the copy already in the folder, source and destination are one file,
    // which copy_file reports as an error, so the copy is skipped.
    bool same = fs::exists(r.image, ec) && fs::equivalent(image, r.image, ec);
    if (!same && !fs::copy_file(image, r.image, fs::copy_options::overwrite_existing, ec)) {
      r.error = "Could not copy the image: " + ec.message();
    } else if (std::string werr; !engine::WriteFileAtomically(r.text, title + "\n\n" + message + "\n", werr)) {
      r.error = "Could not write the message: " + werr;
    } else {
      // Set only once both files are written; a failed record may already hold their paths, so
      // check ok first.
      r.ok = true;
    }
  }
  if (r.ok) {
    bool onClipboard = clipboard_ && clipboard_(message);
    device_.log().Info("[ShareSheet] Shared " + r.image.string() + " with its message in " + r.text.string() +
                       (onClipboard ? "; the message is on the clipboard." : "."));
  } else {
    device_.log().Warning("[ShareSheet] Share failed: " + r.error);
  }
  shares_.push_back(r);
  return r;
}

ShareRecord ShareImage(const fs::path& image, const std::string& message, const std::string& title) {
  return ShareSheet::Of(engine::Device::Current()).ShareImage(image, message, title);
}

}  // namespace hummbox::share
