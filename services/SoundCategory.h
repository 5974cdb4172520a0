// SoundCategory: the categories of the sound library. Sound packs name them by these lower-case
// names, log lines print them as they stand and the lobby shows them in upper case.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hummbox::services {

enum class SoundCategory : std::int32_t {
  none = 0,
  animals = 1,
  horror = 2,
  sports = 3,
  memes = 4,
  beatbox = 5,
};

// "none", "animals", ...; the number itself for a value outside the enumeration.
std::string ToString(SoundCategory category);
// The category a lower-case name stands for (exact match), or none.
std::optional<SoundCategory> ParseSoundCategory(std::string_view name);

}  // namespace hummbox::services
