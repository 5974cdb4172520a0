// Test sound files, written on the spot with libsndfile so the repository ships no binaries,
// and a temporary folder that removes itself.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/AudioDecoder.h"

namespace hummbox::audio::fixtures {

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag);
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// A sine of `hz` at amplitude `amp` (interleaved, the same on every channel).
std::vector<float> Sine(int frames, int channels, int rate, float hz, float amp = 0.5f);
// Writes interleaved samples as 16-bit WAV, Ogg Vorbis or MP3 (by type), or in `sndfileFormat`
// when one is given (SF_FORMAT_RF64 | SF_FORMAT_PCM_16, ...).
void WriteSound(const std::filesystem::path& file, AudioType type, const std::vector<float>& samples, int channels,
                int rate, int sndfileFormat = 0);
void WriteBytes(const std::filesystem::path& file, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace hummbox::audio::fixtures
