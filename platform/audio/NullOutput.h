// NullOutput: the headless output. Each frame it asks for exactly the frames that the device's
// real clock has moved on (so a 2 s clip plays out after 2 s of stepped time) and, when asked to,
// keeps the mix so tests can hear what would have played.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace hummbox::audio {

class NullOutput final : public OutputBackend {
 public:
  NullOutput(int frequency, int channels, bool keep) : frequency_(frequency), channels_(channels), keep_(keep) {}

  int frequency() const override { return frequency_; }
  int channels() const override { return channels_; }
  int FramesWanted(double realDelta) override;
  bool WantsSamples() const override { return keep_; }
  void Submit(std::span<const float> interleaved) override;

  std::int64_t framesMixed() const { return framesMixed_; }
  // Every mixed sample, interleaved (only while keeping).
  const std::vector<float>& kept() const { return kept_; }
  void SetKeep(bool keep) { keep_ = keep; }
  void ClearKept() { kept_.clear(); }

 private:
  int frequency_;
  int channels_;
  bool keep_;
  double seconds_ = 0;
  std::int64_t framesMixed_ = 0;
  std::vector<float> kept_;
};

}  // namespace hummbox::audio
