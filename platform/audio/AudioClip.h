// AudioClip: a named block of float PCM (frames × channels, interleaved) at a sample rate. Clips
// are engine Objects owned by the device they were created on: Create gives a clip that lives
// until Destroy (or the device's end), and holders that do not own a clip keep a
// Handle<AudioClip>, which reads as gone once the clip is destroyed.
//
// Needs: a current device (Device::Current()) for Create.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Object.h"

namespace hummbox::engine {
class Device;
}

namespace hummbox::audio {

class ClipStore;

class AudioClip : public engine::Object {
 public:
  // The most samples (frames × channels) one clip may hold: 10 minutes of 96 kHz stereo.
  static constexpr std::int64_t kMaxSamples = std::int64_t{96000} * 2 * 600;

  // A silent clip on the current device, or null (with an error logged) when a count is not
  // above 0 or the clip would exceed kMaxSamples. `stream` is kept for callers that ask.
  static AudioClip* Create(std::string name, int lengthSamples, int channels, int frequency, bool stream = false);
  // Frees the clip now; every Handle to it reads as gone. Null does nothing.
  static void Destroy(AudioClip* clip);
  // How many clips `device` holds now: what an owner forgot to destroy shows here.
  static std::size_t LiveCount(engine::Device& device);

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int samples() const { return frames_; }  // frames per channel
  int channels() const { return channels_; }
  int frequency() const { return frequency_; }
  bool stream() const { return stream_; }
  float length() const { return static_cast<float>(frames_) / static_cast<float>(frequency_); }  // seconds

  // Copies data.size() interleaved samples starting at frame `offsetSamples` into `data`.
  // False (and `data` untouched) when the offset is negative or the range runs past the clip's end.
  bool GetData(std::span<float> data, int offsetSamples) const;
  // Writes data.size() interleaved samples starting at frame `offsetSamples`. False (and the clip
  // unchanged) when the offset is negative or the range runs past the clip's end.
  bool SetData(std::span<const float> data, int offsetSamples);

  // All samples, interleaved, for the mixer and views that read often.
  std::span<const float> data() const { return data_; }
  std::span<float> mutableData() { return data_; }

  ~AudioClip() override;

 private:
  friend class ClipStore;
  // `buffer`: storage to reuse (its contents are overwritten with silence).
  AudioClip(std::string name, int frames, int channels, int frequency, bool stream, std::vector<float> buffer);
  bool RangeOk(std::size_t count, int offset) const;

  std::string name_;
  int frames_;
  int channels_;
  int frequency_;
  bool stream_;
  std::vector<float> data_;
  ClipStore* store_ = nullptr;
};

}  // namespace hummbox::audio
