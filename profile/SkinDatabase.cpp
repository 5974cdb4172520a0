/*
 * Finds a skin by clamped position or by id; the returned pointer is owned by the list and may be
 * none.
 */
#include "profile/SkinDatabase.h"

#include <algorithm>

#include "platform/engine/Text.h"

namespace hummbox::profile {

const SkinDefinition* SkinDatabase::Get(std::int32_t index) const {
  if (skins.empty()) return nullptr;
  // With five entries, -1 gives 0 and 9 gives 4. The empty list has to return earlier, as clamp
  // needs a low bound not above the high one.
  index = std::clamp(index, 0, Count() - 1);
  return skins[static_cast<std::size_t>(index)].get();
}

const SkinDefinition* SkinDatabase::GetById(std::string_view skinId) const {
  if (engine::text::IsBlank(skinId)) return nullptr;
  std::int32_t i = IndexOf(skinId);
  return i < 0 ? nullptr : skins[static_cast<std::size_t>(i)].get();
}

std::int32_t SkinDatabase::IndexOf(std::string_view skinId) const {
  for (std::size_t i = 0; i < skins.size(); ++i)
    if (skins[i] && skins[i]->skinId == skinId) return static_cast<std::int32_t>(i);
  return -1;
}

}  // namespace hummbox::profile
