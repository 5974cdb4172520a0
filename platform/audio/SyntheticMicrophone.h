// SyntheticMicrophone: the capture backend that tests and bots control. It lists a configurable
// set of devices (possibly none), can be told that starting fails, and "hears" a signal: silence,
// a sample function, a buffer of samples, or a sound file played in as if spoken into it. Its
// write position follows the device's real clock, unless a preset position is set.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace hummbox::audio {

class SyntheticMicrophone final : public CaptureBackend {
 public:
  // The sample heard at `frame` (counted from the capture's start) at `frequency` Hz.
  using SampleFunction = std::function<float(std::int64_t frame, int frequency)>;

  SyntheticMicrophone();

  void SetDevices(std::vector<std::string> names) { devices_ = std::move(names); }
  void SetStartFails(bool fails) { startFails_ = fails; }
  // What the microphone hears from the next Start on.
  void SetSilence();
  void SetFunction(SampleFunction fn);
  // Mono samples at `frequency`, heard once from the capture's start, then silence (or again
  // and again when `repeat`). Resampled to the capture's rate.
  void SetBuffer(std::vector<float> samples, int frequency, bool repeat = false);
  // Decodes a WAV, MP3 or Ogg file (mixed down to mono) and plays it in as a buffer.
  // False, with the reason in `error`, when the file does not decode; the signal is then unchanged.
  bool SetFile(const std::filesystem::path& file, std::string* error = nullptr);
  // A write position to report instead of the clock-driven one (none: follow the clock).
  void SetPresetPosition(std::optional<int> frames) { preset_ = frames; }

  // CaptureBackend
  std::vector<std::string> Devices() override { return devices_; }
  std::unique_ptr<CaptureStream> Open(const std::string& device, int frequency, std::string& error) override;

  int startCount() const { return startCount_; }

 private:
  class Stream;
  std::vector<std::string> devices_;
  bool startFails_ = false;
  SampleFunction fn_;
  std::optional<int> preset_;
  int startCount_ = 0;
};

}  // namespace hummbox::audio
