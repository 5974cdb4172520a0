// Reads arbitrary bytes as a sound pack's manifest.json and checks it against two versions (its
// own and another): only the reader's and the checks' own refusals may come out, and a manifest
// that passes holds only plain relative paths of audio files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/engine/Exceptions.h"
#include "services/ImitorSoundUpdater.h"

using hummbox::services::ImitorSoundUpdater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    auto manifest = ImitorSoundUpdater::ReadManifest(text);
    for (const std::string& version : {manifest && manifest->version ? *manifest->version : "", std::string("1")}) {
      try {
        ImitorSoundUpdater::Validate(manifest, version);
      } catch (const hummbox::engine::InvalidDataException&) {
        continue;
      }
      for (const auto& entry : *manifest->sounds) {
        const std::string& file = *entry->file;
        if (file.find('\\') != std::string::npos || !ImitorSoundUpdater::CategoryOf(*entry->category)) std::abort();
        for (std::size_t from = 0;;) {
          std::size_t at = file.find('/', from);
          std::string segment = file.substr(from, at == std::string::npos ? std::string::npos : at - from);
          if (segment.empty() || segment == "." || segment == "..") std::abort();
          if (at == std::string::npos) break;
          from = at + 1;
        }
        (void)ImitorSoundUpdater::AudioFormat(file);
      }
    }
  } catch (const hummbox::engine::InvalidDataException&) {
  }
  return 0;
}
