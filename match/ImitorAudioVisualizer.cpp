#include "match/ImitorAudioVisualizer.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Text.h"

namespace hummbox::match {

void ImitorAudioVisualizer::SetProgress(float progress) {
  progress_ = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
}

void ImitorAudioVisualizer::SetClip(audio::AudioClip* clip) {
  audioClip_ = clip;
  live_ = false;
  recordedSampleCount_ = clip ? clip->samples() : 0;
  timelineClipDuration_ = clip ? clip->length() : 0;
  timelineDuration_ = std::max(0.0f, timelineClipDuration_);
  progress_ = 0;
}

void ImitorAudioVisualizer::SetRecording(audio::AudioClip* clip) {
  if (!clip) {
    Clear();
    return;
  }
  SetClip(clip);
}

void ImitorAudioVisualizer::SetRecording(audio::AudioClip* clip, float visualDuration) {
  if (!clip) {
    Clear();
    return;
  }
  audioClip_ = clip;
  recordedSampleCount_ = 0;
  live_ = true;
  timelineClipDuration_ = timelineDuration_ = std::max(0.0f, visualDuration);
  progress_ = 0;
}

void ImitorAudioVisualizer::UpdateRecording(audio::AudioClip* clip, int samplePosition, float recordingProgress) {
  if (!clip) return;
  audioClip_ = clip;
  live_ = true;
  int frames = clip->samples();
  int span = frames;
  if (timelineClipDuration_ > 0 && clip->frequency() > 0)
    span = static_cast<int>(engine::text::RoundHalfToEven(static_cast<double>(timelineClipDuration_) * clip->frequency()));
  int available = std::clamp(samplePosition, 0, frames);
  recordedSampleCount_ = std::min(available, std::clamp(span, 0, frames));
  SetProgress(recordingProgress);
}

void ImitorAudioVisualizer::Clear() {
  audioClip_.Reset();
  live_ = false;
  recordedSampleCount_ = 0;
  timelineClipDuration_ = timelineDuration_ = 0;
  progress_ = 0;
}

}  // namespace hummbox::match
