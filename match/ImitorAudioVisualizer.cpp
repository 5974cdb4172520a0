#include "match/ImitorAudioVisualizer.h"

#include <algorithm>
#include <cmath>

#include "match/DesignerMinimum.h"
#include "platform/engine/Device.h"
#include "platform/engine/Text.h"

namespace hummbox::match {

void ImitorAudioVisualizer::Awake() {
  ui::Graphic::Awake();
  HoldDesignerValues();
}

void ImitorAudioVisualizer::HoldDesignerValues() {
  if (designerValuesHeld_) return;
  designerValuesHeld_ = true;
  engine::Log& log = device().log();
  constexpr std::string_view tag = "[ImitorAudioVisualizer] ";
  DesignerMinimum::Enforce(log, tag, "waveformPadding", waveformPadding, 0.0f);
  DesignerMinimum::Enforce(log, tag, "minimumBarHeight", minimumBarHeight, 0.0f);
  DesignerMinimum::EnforceRange(log, tag, "silenceThreshold", silenceThreshold, 0.0f, 1.0f);
  DesignerMinimum::Enforce(log, tag, "minimumSoundDuration", minimumSoundDuration, 0.0f);
  DesignerMinimum::Enforce(log, tag, "minimumSilenceDuration", minimumSilenceDuration, 0.0f);
  DesignerMinimum::Enforce(log, tag, "progressLineWidth", progressLineWidth, 0.0f);
}

void ImitorAudioVisualizer::SetProgress(float progress) {
  progress_ = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
  SetVerticesDirty();
}

void ImitorAudioVisualizer::SetProgressVisible(bool visible) {
  showProgressLine = visible;
  SetVerticesDirty();
}

void ImitorAudioVisualizer::SetClip(audio::AudioClip* clip) {
  analysed_ = {};
  audioClip_ = clip;
  live_ = false;
  recordedSampleCount_ = clip ? clip->samples() : 0;
  timelineClipDuration_ = clip ? clip->length() : 0;
  timelineDuration_ = std::max(0.0f, timelineClipDuration_);
  BuildBars(recordedSampleCount_);
  SetProgress(0);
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
  analysed_ = {};
  audioClip_ = clip;
  recordedSampleCount_ = 0;
  live_ = true;
  timelineClipDuration_ = timelineDuration_ = std::max(0.0f, visualDuration);
  BuildBars(0);
  SetProgress(0);
}

int ImitorAudioVisualizer::LiveSpan(const audio::AudioClip& clip) const {
  if (timelineClipDuration_ > 0 && clip.frequency() > 0)
    return static_cast<int>(engine::text::RoundHalfToEven(
        static_cast<double>(timelineClipDuration_ * static_cast<float>(clip.frequency()))));
  return clip.samples();
}

void ImitorAudioVisualizer::UpdateRecording(audio::AudioClip* clip, int samplePosition, float recordingProgress) {
  if (!clip) return;
  audioClip_ = clip;
  live_ = true;
  int frames = clip->samples();
  int available = std::min(std::clamp(samplePosition, 0, frames), std::clamp(LiveSpan(*clip), 0, frames));
  recordedSampleCount_ = available;
  BuildBars(available);
  SetProgress(recordingProgress);
}

void ImitorAudioVisualizer::Clear() {
  analysed_ = {};
  audioClip_.Reset();
  waveformData_.clear();
  soundBars_.clear();
  live_ = false;
  recordedSampleCount_ = 0;
  timelineClipDuration_ = timelineDuration_ = 0;
  SetProgress(0);
}

void ImitorAudioVisualizer::ResetTimeline() {
  timelineDuration_ = std::max(0.0f, timelineClipDuration_);
  SetVerticesDirty();
}

void ImitorAudioVisualizer::BuildBars(int available) {
  HoldDesignerValues();  // a view first shown while hidden has not woken yet
  SetVerticesDirty();
  const audio::AudioClip* clip = audioClip_.Get();
  const int n = std::max(1, sampleCount);
  const int frames = clip ? clip->samples() : 0, channels = clip ? clip->channels() : 0;
  int span = frames;
  if (clip && live_ && timelineClipDuration_ > 0 && clip->frequency() > 0)
    span = std::clamp(LiveSpan(*clip), 1, frames);
  // A live take only grows: the bars that were whole at the last update keep their peaks, so each
  // update reads only the frames from the first bar still open (the result is the same).
  const bool grows = live_ && clip == analysed_.clip && n == analysed_.bars && span == analysed_.span &&
                     channels == analysed_.channels && available >= analysed_.available &&
                     static_cast<int>(waveformData_.size()) == n;
  const int whole = grows ? analysed_.available : 0;  // frames already measured
  analysed_ = {};
  if (!clip || frames < 1 || channels < 1) {
    waveformData_.clear();
    soundBars_.clear();
    return;
  }
  if (!grows) waveformData_.assign(static_cast<std::size_t>(n), 0.0f);
  soundBars_.assign(static_cast<std::size_t>(n), false);
  available = std::clamp(available, 0, frames);
  if (available == 0) return;
  available = std::min(available, span);
  recordedSampleCount_ = available;

  const float s = static_cast<float>(span), nf = static_cast<float>(n);
  auto sliceStart = [&](int i) { return static_cast<int>(std::floor(static_cast<float>(i) / nf * s)); };
  auto sliceEnd = [&](int i, int j) {
    return std::max(j + 1, static_cast<int>(std::floor(static_cast<float>(i + 1) / nf * s)));
  };
  int first = 0;  // the first bar to measure
  while (first < n && sliceEnd(first, sliceStart(first)) <= whole) ++first;
  const int readFrom = first < n ? std::min(sliceStart(first), available) : available;
  samples_.resize(static_cast<std::size_t>(available - readFrom) * static_cast<std::size_t>(channels));
  if (!clip->GetData(samples_, readFrom)) {
    waveformData_.assign(static_cast<std::size_t>(n), 0.0f);
    return;
  }
  for (int i = first; i < n; ++i) {
    int j = sliceStart(i);
    float peak = 0;
    if (j < available) {
      int e = std::min(sliceEnd(i, j), std::max(available, j + 1));
      for (std::size_t k = static_cast<std::size_t>(j - readFrom) * channels;
           k < static_cast<std::size_t>(e - readFrom) * channels; ++k)
        peak = std::max(peak, std::fabs(samples_[k]));
    }
    waveformData_[static_cast<std::size_t>(i)] = std::clamp(peak, 0.0f, 1.0f);
  }
  analysed_ = {clip, n, span, channels, available};
  MarkSoundRegions(available);
}

int ImitorAudioVisualizer::BarsFor(float seconds) const {
  const audio::AudioClip* clip = audioClip_.Get();
  if (seconds <= 0 || !clip || clip->frequency() <= 0 || timelineDuration_ <= 0) return 1;
  float n = static_cast<float>(waveformData_.size());
  return std::max(1, static_cast<int>(std::ceil(seconds / timelineDuration_ * n)));
}

void ImitorAudioVisualizer::MarkSoundRegions(int available) {
  const int n = static_cast<int>(waveformData_.size());
  if (n == 0) {
    soundBars_.clear();
    return;
  }
  soundBars_.assign(static_cast<std::size_t>(n), false);
  const audio::AudioClip* clip = audioClip_.Get();
  int recorded = 0;
  if (timelineDuration_ > 0 && clip && clip->frequency() > 0) {
    float bars = std::ceil(static_cast<float>(available) / static_cast<float>(clip->frequency()) / timelineDuration_ *
                           static_cast<float>(n));
    recorded = static_cast<int>(std::clamp(bars, 0.0f, static_cast<float>(n)));
  }
  for (int i = 0; i < recorded; ++i) soundBars_[i] = waveformData_[i] >= silenceThreshold;
  if (live_) return;

  // Runs of one kind: [start, end) with `sound` telling which.
  auto forEachRun = [&](auto&& visit) {
    for (int start = 0; start < n;) {
      int end = start;
      while (end < n && soundBars_[end] == soundBars_[start]) ++end;
      visit(start, end, static_cast<bool>(soundBars_[start]));
      start = end;
    }
  };
  if (int m = BarsFor(minimumSoundDuration); m >= 2)
    forEachRun([&](int start, int end, bool sound) {
      if (sound && end - start < m) std::fill(soundBars_.begin() + start, soundBars_.begin() + end, false);
    });
  if (int g = BarsFor(minimumSilenceDuration); g >= 1)
    forEachRun([&](int start, int end, bool sound) {
      if (!sound && start > 0 && end < n && end - start <= g)
        std::fill(soundBars_.begin() + start, soundBars_.begin() + end, true);
    });
}

void ImitorAudioVisualizer::OnPopulateMesh(ui::VertexHelper& vh) {
  vh.Clear();
  const ui::Rect r = GetPixelAdjustedRect();
  const float w = std::max(0.0f, r.width - 2 * waveformPadding);
  const float x0Line = r.x + waveformPadding;
  const float p = x0Line + w * progress_;
  const float cy = r.y + r.height / 2;
  const int n = static_cast<int>(waveformData_.size());
  if (n > 0) {
    const float slot = w / static_cast<float>(n);
    const ui::Color32 silence = ui::Color32::From(silenceColor), played = ui::Color32::From(playedColor),
                      sound = ui::Color32::From(soundColor);
    for (int i = 0; i < n; ++i) {
      float x0 = x0Line + slot * static_cast<float>(i);
      float x1 = x0 + slot * 0.75f;
      if (live_) {
        if (x0 >= p) continue;
        x1 = std::min(x1, p);
      }
      bool isSound = i < static_cast<int>(soundBars_.size()) && soundBars_[i];
      ui::Color32 c = !isSound ? silence : (x1 <= p ? played : sound);
      float h = std::max(minimumBarHeight, r.height * waveformData_[i]);
      vh.AddQuad({x0, cy - h / 2}, {x1, cy + h / 2}, c, {0, 0}, {0, 0});
    }
  }
  if (showProgressLine) {
    float half = progressLineWidth / 2;
    vh.AddQuad({p - half, r.y}, {p + half, r.y + r.height}, ui::Color32::From(progressLineColor), {0, 0}, {0, 0});
  }
}

}  // namespace hummbox::match
