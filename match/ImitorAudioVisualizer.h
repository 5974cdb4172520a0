// ImitorAudioVisualizer: the waveform view of a clip — the round's reference sound or a take,
// static or growing live while it records — with a progress line. It never owns the clips it
// shows.
//
// Partial: the view's state (clip, live flag, frames available, timeline, progress) stands, so
// the rounds and the recorder can drive it; the bars and their drawing come with the waveform
// view's issue, which fills in this same file.
#pragma once

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace hummbox::match {

class ImitorAudioVisualizer : public engine::Component {
 public:
  bool showProgressLine = true;

  float Progress() const { return progress_; }
  void SetProgress(float progress);  // clamped to [0, 1]

  // Static display of a whole clip (none allowed).
  void SetClip(audio::AudioClip* clip);
  void SetPlayback(audio::AudioClip* clip) { SetClip(clip); }
  // A finished take; none clears the view.
  void SetRecording(audio::AudioClip* clip);
  // Live start: the row stands for `visualDuration` seconds, nothing recorded yet.
  void SetRecording(audio::AudioClip* clip, float visualDuration);
  void UpdateRecording(audio::AudioClip* clip, int samplePosition, float recordingProgress);
  void Clear();
  void SetProgressVisible(bool visible) { showProgressLine = visible; }
  float TimelineDuration() const { return timelineDuration_; }

  audio::AudioClip* clip() const { return audioClip_.Get(); }
  bool isLive() const { return live_; }
  int recordedSampleCount() const { return recordedSampleCount_; }

 private:
  engine::Handle<audio::AudioClip> audioClip_;
  bool live_ = false;
  int recordedSampleCount_ = 0;
  float timelineClipDuration_ = 0;
  float timelineDuration_ = 0;
  float progress_ = 0;
};

}  // namespace hummbox::match
