// ImitorSoundCategory: the sound library asset — the built-in ordered list of categories and,
// once the sound-pack updater has set one, the runtime list that replaces it for every lookup
// for the rest of the run (even when empty). Category and sound indices are positions in the
// list in force, so every device of a room must hold the same list.
//
// Lookups never fail: out of range they answer an empty record or none. Random picks use the
// current device's random numbers.
//
// Needs: platform/engine (Object, Random, Exceptions), platform/audio (AudioClip).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/Object.h"
#include "services/ImitorSoundCategoryData.h"

namespace hummbox::services {

class ImitorSoundCategory : public engine::Object {
 public:
  ImitorSoundCategory() = default;
  explicit ImitorSoundCategory(SoundCategoryList builtIn) : soundCategoryDataList(std::move(builtIn)) {}

  // The built-in categories in their order (designer data).
  SoundCategoryList soundCategoryDataList;

  // The list in force (not a copy).
  const SoundCategoryList& Categories() const;
  // Makes `categories` the runtime list (kept, not copied). Null throws ArgumentException
  // naming "categories" and changes nothing. Nothing returns the library to its built-in list.
  void SetRuntimeCategories(std::shared_ptr<SoundCategoryList> categories);
  bool HasRuntimeCategories() const { return runtimeCategories != nullptr; }

  std::int32_t CategoryCount() const;
  ImitorSoundCategoryData GetCategoryData(std::int32_t index) const;
  // The first record of that category, or the empty record.
  ImitorSoundCategoryData GetCategoryData(SoundCategory category) const;
  audio::AudioClip* GetSound(std::int32_t categoryIndex, std::int32_t soundIndex) const;
  audio::AudioClip* GetSound(SoundCategory category, std::int32_t soundIndex) const;

  // A random set clip of a random category that has sounds; false (outputs -1, -1, none) when
  // there is none.
  bool TryGetRandomSound(std::int32_t& categoryIndex, std::int32_t& soundIndex, audio::AudioClip*& clip) const;
  bool TryGetRandomSound(SoundCategory category, std::int32_t& soundIndex, audio::AudioClip*& clip) const;

 private:
  std::shared_ptr<SoundCategoryList> runtimeCategories;
};

}  // namespace hummbox::services
