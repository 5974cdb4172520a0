// SkinDefinition: one designer-authored skin record — its id (matched exactly), the name shown
// in the browser, the character model worn in the game, whether every profile gets it free, and
// its price in coins (never below 0 as read).
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace hummbox::profile {

// A character model template (a visual-only object tree). Templates are compared by identity.
using CharacterTemplate = std::shared_ptr<const engine::Prefab>;

struct SkinDefinition {
  std::string skinId = "Pabu";
  std::string displayName = "Man 1";
  CharacterTemplate characterPrefab;  // may be none
  bool unlockedByDefault = false;
  std::int32_t price = 0;

  const std::string& SkinId() const { return skinId; }
  const std::string& DisplayName() const { return displayName; }
  const CharacterTemplate& CharacterPrefab() const { return characterPrefab; }
  bool UnlockedByDefault() const { return unlockedByDefault; }
  std::int32_t Price() const { return std::max<std::int32_t>(0, price); }
};

}  // namespace hummbox::profile
