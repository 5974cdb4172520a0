#include "platform/audio/NullOutput.h"

#include <cmath>

namespace hummbox::audio {

int NullOutput::FramesWanted(double realDelta) {
  // Counted from the total time, so that 60 steps of 1/60 s make exactly one second of frames.
  seconds_ += realDelta;
  auto target = static_cast<std::int64_t>(std::llround(seconds_ * frequency_));
  std::int64_t wanted = target - framesMixed_;
  framesMixed_ = target > framesMixed_ ? target : framesMixed_;
  return wanted > 0 ? static_cast<int>(wanted) : 0;
}

void NullOutput::Submit(std::span<const float> interleaved) {
  if (keep_) kept_.insert(kept_.end(), interleaved.begin(), interleaved.end());
}

}  // namespace hummbox::audio
