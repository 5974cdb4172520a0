// AudioMixer: the device's mixer. Groups form a tree under "Master"; a source plays into one
// group, and its sound passes every group up to the master, each scaling it by its own volume.
// Volumes are set through named exposed parameters in decibels (names are data; the default
// mixer exposes "MasterVol", "MusicVolume", "SFXVolume" and "UIVolume"). −80 dB and below is silent.
// Levels stay as set until set again.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hummbox::audio {

class AudioMixerGroup {
 public:
  const std::string& name() const { return name_; }
  AudioMixerGroup* parent() const { return parent_; }
  float volumeDb() const { return volumeDb_; }
  // The product of the gains of this group and every group above it.
  float EffectiveGain() const;

 private:
  friend class AudioMixer;
  std::string name_;
  AudioMixerGroup* parent_ = nullptr;
  float volumeDb_ = 0;
};

class AudioMixer {
 public:
  static constexpr float kSilentDb = -80.0f;

  // Only the "Master" group, no parameters.
  AudioMixer();
  // Master with Music, SFX and UI under it, and the four default parameters.
  static std::unique_ptr<AudioMixer> CreateDefault();

  // 10^(dB/20); at or below −80 dB (or NaN) exactly 0.
  static float DbToGain(float db);

  AudioMixerGroup* master() const { return groups_.front().get(); }
  // A new group under `parent` (master when null). Names need not be unique; the first wins lookups.
  AudioMixerGroup* AddGroup(std::string name, AudioMixerGroup* parent = nullptr);
  AudioMixerGroup* FindGroup(std::string_view name) const;
  std::vector<AudioMixerGroup*> groups() const;

  // Exposes a group's volume under a parameter name (replacing an earlier binding of that name).
  void ExposeVolume(std::string parameter, AudioMixerGroup* group);
  // False when no parameter has that name (nothing changes). A NaN level counts as silent.
  bool SetFloat(std::string_view parameter, float db);
  bool GetFloat(std::string_view parameter, float& db) const;
  bool ClearFloat(std::string_view parameter);  // back to 0 dB

 private:
  std::vector<std::unique_ptr<AudioMixerGroup>> groups_;
  std::map<std::string, AudioMixerGroup*, std::less<>> parameters_;
};

}  // namespace hummbox::audio
