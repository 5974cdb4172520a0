/*
 * Converts built-in skin ids to and from text through one name table, whose order must match the
 * enumeration because the index is the value.
 */
#include "profile/CharacterSkin.h"

#include "platform/engine/EnumNames.h"
#include "platform/engine/Text.h"

namespace hummbox::profile {

std::string ToString(CharacterSkin skin) {
  return engine::NameOf(kBuiltInSkinIds, skin);
}

std::optional<CharacterSkin> TryParseCharacterSkin(std::string_view name) {
  for (std::size_t i = 0; i < kBuiltInSkinIds.size(); ++i)
    if (engine::text::EqualsIgnoreCaseAscii(kBuiltInSkinIds[i], name)) return static_cast<CharacterSkin>(i);
  return std::nullopt;
}

}  // namespace hummbox::profile
