/*
 * Answers lookups and random picks from one list, chosen afresh by Categories() at each call: the
 * runtime list if set, else the built-in one. Lookups by index check the range first, and lookups
 * by category go through GetCategoryData, whose empty record leads to no clip. The random picks
 * work on lists of valid positions, so unset clips are not drawn.
 */
#include "services/ImitorSoundCategory.h"

#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"

namespace hummbox::services {

namespace {

// Positions of the set clips of one record, in order.
std::vector<std::int32_t> SetClipPositions(const ImitorSoundCategoryData& data) {
  // Holds original positions, not a renumbering: clips A, unset, C give 0 and 2, which GetSound
  // accepts as they are.
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < data.SoundCount(); ++i)
    if (data.GetSound(i)) out.push_back(i);
  return out;
}

// `count` must be above 0. It is passed as the excluded upper end, so with 3 entries the index is
// 0, 1 or 2.
std::int32_t PickIndex(std::size_t count) {
  return engine::Device::Current().random().Range(0, static_cast<int>(count));
}

}  // namespace

const SoundCategoryList& ImitorSoundCategory::Categories() const {
  return runtimeCategories ? *runtimeCategories : soundCategoryDataList;
}

void ImitorSoundCategory::SetRuntimeCategories(std::shared_ptr<SoundCategoryList> categories) {
  // A null list would make Categories() fall back to the built-in one, so it is refused before the
  // member changes.
  if (!categories) throw engine::ArgumentException("Value cannot be null. (Parameter 'categories')");
  runtimeCategories = std::move(categories);
}

std::int32_t ImitorSoundCategory::CategoryCount() const { return static_cast<std::int32_t>(Categories().size()); }

ImitorSoundCategoryData ImitorSoundCategory::GetCategoryData(std::int32_t index) const {
  if (index < 0 || index >= CategoryCount()) return {};
  // The returned record is a copy, but it shares its clip list with the library.
  return Categories()[static_cast<std::size_t>(index)];
}

ImitorSoundCategoryData ImitorSoundCategory::GetCategoryData(SoundCategory category) const {
  for (const auto& data : Categories())
    if (data.category == category) return data;
  return {};
}

audio::AudioClip* ImitorSoundCategory::GetSound(std::int32_t categoryIndex, std::int32_t soundIndex) const {
  if (categoryIndex < 0 || categoryIndex >= CategoryCount()) return nullptr;
  return Categories()[static_cast<std::size_t>(categoryIndex)].GetSound(soundIndex);
}

audio::AudioClip* ImitorSoundCategory::GetSound(SoundCategory category, std::int32_t soundIndex) const {
  return GetCategoryData(category).GetSound(soundIndex);
}

// Draws twice, first a category and then a clip in it, so the odds are even per category and not
// per clip. If categories 0 and 2 hold sounds, `valid` is {0, 2}, and a draw of 1 gives
// categoryIndex 2. With one clip in the first and four in the second, the single clip comes up
// half the time and each of the four one time in eight.
bool ImitorSoundCategory::TryGetRandomSound(std::int32_t& categoryIndex, std::int32_t& soundIndex,
                                            audio::AudioClip*& clip) const {
  categoryIndex = -1;
  soundIndex = -1;
  clip = nullptr;
  const auto& list = Categories();
  std::vector<std::int32_t> valid;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(list.size()); ++i)
    if (list[static_cast<std::size_t>(i)].HasSounds()) valid.push_back(i);
  if (valid.empty()) return false;
  categoryIndex = valid[static_cast<std::size_t>(PickIndex(valid.size()))];
  const auto& data = list[static_cast<std::size_t>(categoryIndex)];
  auto clips = SetClipPositions(data);
  if (clips.empty()) return false;
  soundIndex = clips[static_cast<std::size_t>(PickIndex(clips.size()))];
  clip = data.GetSound(soundIndex);
  return clip != nullptr;
}

bool ImitorSoundCategory::TryGetRandomSound(SoundCategory category, std::int32_t& soundIndex,
                                            audio::AudioClip*& clip) const {
  soundIndex = -1;
  clip = nullptr;
  auto data = GetCategoryData(category);
  // Leaving here keeps PickIndex from being asked for an index into an empty list.
  if (!data.HasSounds()) return false;
  auto clips = SetClipPositions(data);
  soundIndex = clips[static_cast<std::size_t>(PickIndex(clips.size()))];
  clip = data.GetSound(soundIndex);
  return clip != nullptr;
}

}  // namespace hummbox::services
