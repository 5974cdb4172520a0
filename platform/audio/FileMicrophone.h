// FileMicrophone: a sound file as what a synthetic microphone hears — the file is decoded once
// (libsndfile, through AudioDecoder), mixed down to mono, and played in a loop at the
// microphone's frequency (nearest sample, which is all a bot's take needs).
//
//   auto fed = audio::FileMicrophone::Load(assets / "sounds/animals/cat_meow.ogg", &error);
//   if (fed) mic->SetFunction(fed->Function());
//
// Needs: platform/audio (AudioDecoder, SyntheticMicrophone).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/SyntheticMicrophone.h"

namespace hummbox::audio {

class FileMicrophone : public std::enable_shared_from_this<FileMicrophone> {
 public:
  // None with the reason in `error` when the file is not a sound we decode, or holds no samples.
  static std::shared_ptr<const FileMicrophone> Load(const std::filesystem::path& file, std::string* error = nullptr);

  // The file, looped, for SyntheticMicrophone::SetFunction (keeps this source alive).
  SyntheticMicrophone::SampleFunction Function() const;
  float SampleAt(std::int64_t frame, int frequency) const;
  int frequency() const { return frequency_; }
  std::size_t frames() const { return mono_.size(); }

 private:
  std::vector<float> mono_;
  int frequency_ = 0;
};

}  // namespace hummbox::audio
