/*
 * Writes sound files through libsndfile and raw bytes through standard streams, and reads files
 * back whole. A test first makes a TempFolder, writes below its path and passes those files to the
 * code it checks; the folder goes when the object does.
 */
#include "tests/platform/audio/SoundFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>

namespace hummbox::audio::fixtures {

TempFolder::TempFolder(const std::string& tag) {
  // The process id keeps test programs running side by side apart. Within one process the tag must
  // differ, since a second folder of the same name would empty the first.
  path_ = std::filesystem::temp_directory_path() / ("hummbox-" + tag + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
  // With an error code the removal does not throw on a file system error, which in a destructor
  // would end the program.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<float> Sine(int frames, int channels, int rate, float hz, float amp) {
  std::vector<float> out(static_cast<std::size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      out[static_cast<std::size_t>(f) * channels + c] =
          amp * static_cast<float>(std::sin(2 * std::numbers::pi * hz * f / rate));
  return out;
}

void WriteSound(const std::filesystem::path& file, AudioType type, const std::vector<float>& samples, int channels,
                int rate, int sndfileFormat) {
  SF_INFO info{};
  info.channels = channels;
  info.samplerate = rate;
  switch (type) {
    case AudioType::WAV:
      info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
      break;
    case AudioType::OGGVORBIS:
      info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
      break;
    case AudioType::MPEG:
      info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
      break;
  }
  // A format given by the caller wins over the one chosen from the type.
  if (sndfileFormat != 0) info.format = sndfileFormat;
  SNDFILE* f = sf_open(file.c_str(), SFM_WRITE, &info);
  ASSERT_NE(f, nullptr) << sf_strerror(nullptr);
  // Counts frames, not samples: 16 stereo samples are 8 frames.
  sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(f);
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace hummbox::audio::fixtures
