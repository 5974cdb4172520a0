/*
 * Plays sound on three sources, picked by AudioType, and sets the master level of the mixer. Awake
 * makes this copy the device's instance and OnDestroy gives that place up. When the source or
 * mixer a call needs is not there, the call does nothing.
 */
#include "services/AudioManager.h"

#include "platform/engine/Device.h"
#include "platform/engine/Singleton.h"
#include "platform/tween/Tweens.h"

namespace hummbox::services {

namespace {

void Toggle(audio::AudioSource* source, bool state) {
  if (!source) return;
  if (state)
    source->Play();
  else
    source->Stop();
}

}  // namespace

AudioManager* AudioManager::Instance() {
  return engine::CurrentInstance<AudioManager>();
}

void AudioManager::Awake() {
  // Unlike the other long-lived services, the newest copy takes over from the older one.
  if (AudioManager* older = Instance(); older && older != this) device().Destroy(&older->gameObject());
  device().SetInstance(this);
  device().DontDestroyOnLoad(&gameObject());
}

void AudioManager::OnDestroy() {
  device().ClearInstance(this);
}

void AudioManager::PlayAudioClip(audio::AudioClip* clip, AudioType audioType, float volume) {
  if (audio::AudioSource* source = GetAudioSource(audioType)) source->PlayOneShot(clip, volume);
}

audio::AudioSource* AudioManager::GetAudioSource(AudioType audioType) const {
  switch (audioType) {
    case AudioType::Music:
      return m_MusicSource.Get();
    case AudioType::SFX:
      return m_SFXSource.Get();
    case AudioType::UI:
      return m_UISource.Get();
  }
  // Reached by a value cast from a number outside the enumeration, such as 3; PlayAudioClip then
  // plays nothing.
  return nullptr;
}

void AudioManager::SetMusicVolume(float volume, float transitionDuration) {
  audio::AudioSource* source = m_MusicSource.Get();
  if (!source) return;
  // The tween runs on after this call returns, so its setter holds a handle and looks the source
  // up at each step; a plain pointer could dangle.
  engine::Handle<audio::AudioSource> music = source;
  tween::Tweens::Of(device())
      .To(source->volume(), volume, transitionDuration,
          [music](float v) {
            if (audio::AudioSource* s = music.Get()) s->SetVolume(v);
          })
      .SetEase(tween::Ease::InOutSine)
      .SetLink(*this);
}

void AudioManager::StopAudioMixer() {
  if (m_AudioMixer) m_AudioMixer->SetFloat(kMasterParameter, audio::AudioMixer::kSilentDb);
}

// No source was stopped or paused by StopAudioMixer, so only the level has to come back; in
// decibels, 0 means unchanged gain.
void AudioManager::ResumeAudioMixer() {
  if (m_AudioMixer) m_AudioMixer->SetFloat(kMasterParameter, 0);
}

void AudioManager::OnMusicToggleChanged(bool state) {
  Toggle(m_MusicSource.Get(), state);
}

void AudioManager::OnSfxToggleChanged(bool state) {
  Toggle(m_SFXSource.Get(), state);
}

}  // namespace hummbox::services
