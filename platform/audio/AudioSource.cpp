/*
 * Keeps the playback state of a main clip and its one-shots. The calls here change flags and
 * positions; the audio system's mix moves positions forward and drops finished voices. Enabling
 * registers the source for mixing, disabling stops and unregisters it. Positions are fractional
 * clip frames, so resampled playback can rest between samples.
 */
#include "platform/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioSystem.h"
#include "platform/engine/Device.h"

namespace hummbox::audio {

void AudioSource::SetClip(AudioClip* clip) {
  // Setting the same live clip again does not interrupt it.
  if (clip_.Get() == clip && !clip_.IsGone()) return;
  playing_ = false;
  paused_ = false;
  position_ = 0;
  clip_ = clip;
}

void AudioSource::Play() {
  AudioClip* c = clip_.Get();
  if (!c) return;
  if (position_ >= c->samples()) position_ = 0;
  playing_ = true;
  paused_ = false;
}

void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0;
  oneShots_.clear();
}

void AudioSource::Pause() {
  // One-shots play on, as the mix checks the pause flag for the main clip alone.
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
  paused_ = false;
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale) {
  if (!clip) return;
  // A scale of 0 still makes a voice that runs its length unheard.
  oneShots_.push_back({clip, 0, std::isnan(volumeScale) ? 0 : std::max(0.0f, volumeScale)});
}

bool AudioSource::isPlaying() const {
  return playing_ && !paused_ && clip_.Get() != nullptr;
}

float AudioSource::time() const {
  AudioClip* c = clip_.Get();
  return c ? static_cast<float>(position_ / c->frequency()) : 0.0f;
}

void AudioSource::SetTime(float seconds) {
  AudioClip* c = clip_.Get();
  // The negated test also sends NaN to 0.
  if (!c || !(seconds >= 0)) {
    position_ = 0;
    return;
  }
  position_ = std::min(static_cast<double>(seconds) * c->frequency(), static_cast<double>(c->samples()));
}

int AudioSource::timeSamples() const {
  return clip_.Get() ? static_cast<int>(position_) : 0;
}

void AudioSource::SetVolume(float v) {
  volume_ = std::isnan(v) ? 0 : std::clamp(v, 0.0f, 1.0f);
}

int AudioSource::activeOneShotCount() const {
  return static_cast<int>(
      std::count_if(oneShots_.begin(), oneShots_.end(), [](const Voice& v) { return v.clip.Get(); }));
}

void AudioSource::Awake() {
  system_ = &AudioSystem::Of(device());
}

void AudioSource::OnEnable() {
  if (system_) system_->Register(this);
  if (playOnAwake_) Play();
}

void AudioSource::OnDisable() {
  Stop();
  if (system_) system_->Unregister(this);
}

void AudioSource::OnDestroy() {
  // The system holds raw pointers, so none may outlive the source; unregistering twice does
  // nothing.
  if (system_) system_->Unregister(this);
  system_ = nullptr;
}

}  // namespace hummbox::audio
