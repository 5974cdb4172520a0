/*
 * Converts sound categories to and from their lower-case names through one table indexed by the
 * enumeration's value.
 */
#include "services/SoundCategory.h"

#include <array>

#include "platform/engine/EnumNames.h"

namespace hummbox::services {

namespace {
// The order must follow the enumerators' values, 0 to 5: "horror" at index 2 parses to horror.
constexpr std::array<std::string_view, 6> kNames = {"none", "animals", "horror", "sports", "memes", "beatbox"};
}

std::string ToString(SoundCategory category) {
  return engine::NameOf(kNames, category);
}

std::optional<SoundCategory> ParseSoundCategory(std::string_view name) {
  for (std::size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<SoundCategory>(i);
  return std::nullopt;
}

}  // namespace hummbox::services
