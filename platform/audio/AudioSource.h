// AudioSource: a component that plays clips into a mixer group. It has one main clip (Play,
// Stop, time, loop) and any number of overlapping one-shots (PlayOneShot). Playback advances as
// the device's audio system renders each frame (see AudioSystem.h): by the frame's real time on
// the null output, by the frames handed to the sound card on the real one. A non-looping clip
// stops once its position reaches its length; a destroyed clip simply stops sounding.
//
// Needs: the device's AudioSystem (installed headless on first use when none is).
#pragma once

#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"

namespace hummbox::audio {

class AudioMixerGroup;
class AudioSystem;

class AudioSource : public engine::Component {
 public:
  // The main clip; setting it while playing stops the playback.
  AudioClip* clip() const { return clip_.Get(); }
  void SetClip(AudioClip* clip);

  // Plays the main clip from `time` (0 after a stop or when it played out). No clip: nothing.
  void Play();
  // Stops the main clip and every one-shot; time returns to 0.
  void Stop();
  void Pause();
  void UnPause();
  // Plays `clip` once at volume × volumeScale, over whatever already plays. Null does nothing.
  void PlayOneShot(AudioClip* clip, float volumeScale = 1.0f);

  // True while the main clip plays (one-shots do not count); false once a non-looping clip has
  // played out, after Stop, and while paused.
  bool isPlaying() const;
  // Playing position of the main clip in seconds (frames / frequency).
  float time() const;
  void SetTime(float seconds);
  int timeSamples() const;

  float volume() const { return volume_; }
  void SetVolume(float v);  // clamped to [0, 1]
  bool loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool playOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool p) { playOnAwake_ = p; }
  bool mute() const { return mute_; }
  void SetMute(bool m) { mute_ = m; }
  // The mixer group this source plays into; null plays straight into the master.
  AudioMixerGroup* outputAudioMixerGroup() const { return output_; }
  void SetOutputAudioMixerGroup(AudioMixerGroup* group) { output_ = group; }

  // Number of one-shots still sounding (for tests and views).
  int activeOneShotCount() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioSystem;
  struct Voice {
    engine::Handle<AudioClip> clip;
    double position = 0;  // in frames of the clip
    float scale = 1;
  };

  engine::Handle<AudioClip> clip_;
  double position_ = 0;
  bool playing_ = false;
  bool paused_ = false;
  std::vector<Voice> oneShots_;
  float volume_ = 1;
  bool loop_ = false;
  bool playOnAwake_ = false;
  bool mute_ = false;
  AudioMixerGroup* output_ = nullptr;
  AudioSystem* system_ = nullptr;
};

}  // namespace hummbox::audio
