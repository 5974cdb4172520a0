// CharacterSkin: the four built-in skin ids. Skin ids travel and are stored as text; these names
// are the ones every build knows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hummbox::profile {

enum class CharacterSkin : std::int32_t { Pabu = 0, Man2 = 1, WoPabu = 2, Woman2 = 3 };

inline constexpr std::array<std::string_view, 4> kBuiltInSkinIds = {"Pabu", "Man2", "WoPabu", "Woman2"};

// The skin's name ("Pabu", ...); the number itself for a value outside the enumeration.
std::string ToString(CharacterSkin skin);
// The name parsed ignoring ASCII case, or none when it names no built-in skin.
std::optional<CharacterSkin> TryParseCharacterSkin(std::string_view name);

}  // namespace hummbox::profile
