// ImitorSoundCategoryData: one category of the sound library — a SoundCategory and an ordered
// list of clips whose entries may be unset. Positions count every entry, unset ones included,
// because they travel between devices. The record only refers to its clips (weak handles): the
// built-in clips belong to the scene's sound assets, runtime ones to the sound-pack updater.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Object.h"
#include "services/SoundCategory.h"

namespace hummbox::services {

using SoundClipList = std::vector<engine::Handle<audio::AudioClip>>;

class ImitorSoundCategoryData {
 public:
  // The empty record: category none, no clip list.
  ImitorSoundCategoryData() = default;
  // Keeps `soundClips` (shared, not copied); null means no list.
  ImitorSoundCategoryData(SoundCategory category, std::shared_ptr<SoundClipList> soundClips)
      : category(category), soundClips(std::move(soundClips)) {}

  SoundCategory Category() const { return category; }
  // Entries of the list, unset ones included; 0 without a list.
  std::int32_t SoundCount() const;
  // The entry at `index` (which may be unset or destroyed), or none out of range.
  audio::AudioClip* GetSound(std::int32_t index) const;
  // True when the list holds at least one set clip: only such a category can be played.
  bool HasSounds() const;
  const std::shared_ptr<SoundClipList>& GetSounds() const { return soundClips; }

  SoundCategory category = SoundCategory::none;
  std::shared_ptr<SoundClipList> soundClips;
};

using SoundCategoryList = std::vector<ImitorSoundCategoryData>;

}  // namespace hummbox::services
