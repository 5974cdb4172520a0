/*
 * Reads the clip list so that a missing list behaves like an empty one.
 */
#include "services/ImitorSoundCategoryData.h"

#include <algorithm>

namespace hummbox::services {

std::int32_t ImitorSoundCategoryData::SoundCount() const {
  return soundClips ? static_cast<std::int32_t>(soundClips->size()) : 0;
}

audio::AudioClip* ImitorSoundCategoryData::GetSound(std::int32_t index) const {
  // Without a list SoundCount() is 0, so this test also keeps the null list from being
  // dereferenced below.
  if (index < 0 || index >= SoundCount()) return nullptr;
  return (*soundClips)[static_cast<std::size_t>(index)].Get();
}

bool ImitorSoundCategoryData::HasSounds() const {
  return soundClips && std::any_of(soundClips->begin(), soundClips->end(), [](const auto& c) { return bool(c); });
}

}  // namespace hummbox::services
