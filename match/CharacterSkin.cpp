/*
 * Turns a skin value into its id and back by position in kBuiltInSkinIds; a value outside the
 * table prints as its number, and parsing ignores ASCII letter case.
 */
#include "match/CharacterSkin.h"

#include "platform/engine/Text.h"

namespace hummbox::match {

std::string ToString(CharacterSkin skin) {
  auto i = static_cast<std::int32_t>(skin);
  if (i >= 0 && i < static_cast<std::int32_t>(kBuiltInSkinIds.size())) return std::string(kBuiltInSkinIds[i]);
  return std::to_string(i);
}

std::optional<CharacterSkin> TryParseCharacterSkin(std::string_view name) {
  for (std::size_t i = 0; i < kBuiltInSkinIds.size(); ++i)
    if (engine::text::EqualsIgnoreCaseAscii(kBuiltInSkinIds[i], name)) return static_cast<CharacterSkin>(i);
  return std::nullopt;
}

}  // namespace hummbox::match
