/*
 * Pauses the music source on enable and resumes it on disable, looking it up afresh each time;
 * without an audio service or source, both do nothing.
 */
#include "shell/MusicSilencer.h"

#include "services/AudioManager.h"

namespace hummbox::shell {

namespace {

audio::AudioSource* Music() {
  services::AudioManager* manager = services::AudioManager::Instance();
  return manager ? manager->GetAudioSource(services::AudioManager::AudioType::Music) : nullptr;
}

}  // namespace

void MusicSilencer::OnEnable() {
  if (audio::AudioSource* music = Music()) music->Pause();
}

void MusicSilencer::OnDisable() {
  if (audio::AudioSource* music = Music()) music->UnPause();
}

}  // namespace hummbox::shell
