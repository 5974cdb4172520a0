// AudioManager: the device's audio service — the music, effects and interface sources and the
// mixer they play into. Other screens play one-shots through PlayAudioClip or straight on the
// effects and interface sources. It is kept across scene loads; a copy made by a later load
// replaces the older one (the newest wins).
//
// Needs: platform/engine (Component, Instance slot), platform/audio (sources, mixer),
// platform/tween (the music fade).
#pragma once

#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace hummbox::services {

class AudioManager : public engine::Component {
 public:
  enum class AudioType : std::int32_t { Music = 0, SFX = 1, UI = 2 };

  audio::AudioMixer* m_AudioMixer = nullptr;  // the device's mixer (lives as long as the device)
  engine::Handle<audio::AudioSource> m_MusicSource, m_SFXSource, m_UISource;

  static AudioManager* Instance();

  // Plays `clip` once on the source of `audioType` at `volume` × the source's volume, over
  // whatever the source already plays.
  void PlayAudioClip(audio::AudioClip* clip, AudioType audioType, float volume);
  // The source of that type; none for a value outside the enumeration.
  audio::AudioSource* GetAudioSource(AudioType audioType) const;
  // Fades the music source's volume to `volume` over `transitionDuration` game seconds.
  void SetMusicVolume(float volume, float transitionDuration);
  void StopAudioMixer();
  void ResumeAudioMixer();
  void OnMusicToggleChanged(bool state);
  void OnSfxToggleChanged(bool state);

  static constexpr const char* kMasterParameter = "MasterVol";

 protected:
  void Awake() override;
  void OnDestroy() override;
};

}  // namespace hummbox::services
