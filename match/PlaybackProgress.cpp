#include "match/PlaybackProgress.h"

#include <algorithm>

#include "match/ImitorAudioVisualizer.h"

namespace hummbox::match {

engine::Routine PlaybackProgress::Follow(engine::Handle<audio::AudioSource> source,
                                         engine::Handle<ImitorAudioVisualizer> view) {
  for (;;) {
    audio::AudioSource* playing = source.Get();
    if (!playing || !playing->isPlaying()) {
      if (ImitorAudioVisualizer* v = view.Get()) v->SetProgress(1);
      co_return;
    }
    audio::AudioClip* clip = playing->clip();
    if (ImitorAudioVisualizer* v = view.Get(); v && clip && clip->length() > 0)
      v->SetProgress(std::clamp(playing->time() / clip->length(), 0.0f, 1.0f));
    co_await engine::WaitForNextFrame();
  }
}

}  // namespace hummbox::match
