/*
 * Drives a waveform view from an audio source's position, once per frame, through a routine that
 * fetches both handles anew after each wait.
 */
#include "match/PlaybackProgress.h"

#include <algorithm>

#include "match/ImitorAudioVisualizer.h"

namespace hummbox::match {

engine::Routine PlaybackProgress::Follow() const {
  while (audio::AudioSource* playing = source.Get()) {
    if (!playing->isPlaying()) break;
    audio::AudioClip* clip = playing->clip();
    // The length check prevents a division by zero.
    if (ImitorAudioVisualizer* v = view.Get(); v && clip && clip->length() > 0)
      v->SetProgress(std::clamp(playing->time() / clip->length(), 0.0f, 1.0f));
    co_await engine::WaitForNextFrame();
  }
  if (ImitorAudioVisualizer* v = view.Get()) v->SetProgress(1);
}

}  // namespace hummbox::match
