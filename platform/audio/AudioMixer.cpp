/*
 * Turns decibel volumes into linear gain along a tree of groups. A level set by parameter name
 * lands in the bound group, and a group's gain is worked out afresh from the current levels on
 * each request, so a change needs no spreading. The mixer owns the groups; parent links and
 * parameters are plain pointers that live as long as it does.
 */
#include "platform/audio/AudioMixer.h"

#include <cmath>

namespace hummbox::audio {

// Stops climbing once the gain is 0. A group at −20 dB under a master at −20 dB gives 0.1 × 0.1 =
// 0.01.
float AudioMixerGroup::EffectiveGain() const {
  float gain = 1;
  for (const AudioMixerGroup* g = this; g && gain > 0; g = g->parent_) gain *= AudioMixer::DbToGain(g->volumeDb_);
  return gain;
}

AudioMixer::AudioMixer() {
  // The master must go in first: master() is the front of groups_.
  auto master = std::make_unique<AudioMixerGroup>();
  master->name_ = "Master";
  groups_.push_back(std::move(master));
}

std::unique_ptr<AudioMixer> AudioMixer::CreateDefault() {
  auto mixer = std::make_unique<AudioMixer>();
  mixer->ExposeVolume("MasterVol", mixer->master());
  mixer->ExposeVolume("MusicVolume", mixer->AddGroup("Music"));
  mixer->ExposeVolume("SFXVolume", mixer->AddGroup("SFX"));
  mixer->ExposeVolume("UIVolume", mixer->AddGroup("UI"));
  return mixer;
}

float AudioMixer::DbToGain(float db) {
  if (!(db > kSilentDb)) return 0;  // NaN lands here too
  return std::pow(10.0f, db / 20.0f);
}

AudioMixerGroup* AudioMixer::AddGroup(std::string name, AudioMixerGroup* parent) {
  auto group = std::make_unique<AudioMixerGroup>();
  group->name_ = std::move(name);
  group->parent_ = parent ? parent : master();
  // Owning pointers keep each group's address fixed when the vector grows.
  groups_.push_back(std::move(group));
  return groups_.back().get();
}

AudioMixerGroup* AudioMixer::FindGroup(std::string_view name) const {
  for (auto& g : groups_)
    if (g->name_ == name) return g.get();
  return nullptr;
}

std::vector<AudioMixerGroup*> AudioMixer::groups() const {
  std::vector<AudioMixerGroup*> out;
  for (auto& g : groups_) out.push_back(g.get());
  return out;
}

void AudioMixer::ExposeVolume(std::string parameter, AudioMixerGroup* group) {
  // A null group leaves an earlier binding in place.
  if (group) parameters_[std::move(parameter)] = group;
}

bool AudioMixer::SetFloat(std::string_view parameter, float db) {
  auto it = parameters_.find(parameter);
  if (it == parameters_.end()) return false;
  it->second->volumeDb_ = std::isnan(db) ? kSilentDb : db;
  return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& db) const {
  auto it = parameters_.find(parameter);
  if (it == parameters_.end()) return false;
  db = it->second->volumeDb_;
  return true;
}

bool AudioMixer::ClearFloat(std::string_view parameter) {
  return SetFloat(parameter, 0);
}

}  // namespace hummbox::audio
