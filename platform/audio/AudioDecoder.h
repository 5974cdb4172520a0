// AudioDecoder: loads a local MP3, WAV or Ogg Vorbis file into a clip (float PCM, the file's own
// channels and sample rate), named after the file without its folders and extension. The file's
// content must be of the type asked for; a file that is not audio, holds no samples, is cut short
// or damaged (fewer frames than its container declares, a page failing its checksum, a sample
// layout no WAV holds, a rate below 4 kHz) fails with a clear message and leaves no clip behind.
// Decoding is synchronous.
//
// Needs: libsndfile built with MPEG support (checked when the build is configured, and by
// Mp3Supported at start-up).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace hummbox::audio {

enum class AudioType { MPEG, WAV, OGGVORBIS };

// Samples decoded from a file, before they become a clip.
struct DecodedAudio {
  std::vector<float> samples;  // interleaved
  int channels = 0;
  int frequency = 0;
  int frames() const { return channels > 0 ? static_cast<int>(samples.size() / channels) : 0; }
};

class AudioDecoder {
 public:
  // ".mp3", ".wav", ".ogg", ".oga" in any letter case; none for anything else.
  static std::optional<AudioType> TypeFromPath(const std::filesystem::path& file);
  static const char* TypeName(AudioType type);  // "MP3", "WAV", "Ogg Vorbis"

  // A new clip on the current device, or null with the reason in `error`.
  static AudioClip* Load(const std::filesystem::path& file, AudioType type, std::string* error = nullptr);
  // The samples alone (no clip, no device needed); false with the reason in `error`.
  static bool Decode(const std::filesystem::path& file, AudioType type, DecodedAudio& out,
                     std::string* error = nullptr);
  // The same from the file's bytes; `shown` names it in the error.
  static bool DecodeBytes(std::span<const std::uint8_t> bytes, AudioType type, const std::string& shown,
                          DecodedAudio& out, std::string* error = nullptr);

  // Whether this build's libsndfile decodes MP3.
  static bool Mp3Supported();
};

}  // namespace hummbox::audio
