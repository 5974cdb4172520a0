// SkinDatabase: the designer-authored ordered list of skin records, looked up by position or by
// exact (ordinal, case-sensitive) id. An entry may be missing; lookups skip missing entries.
// The skin browser shows it in order; the networked player builds its body from a record's model.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "profile/SkinDefinition.h"

namespace hummbox::profile {

class SkinDatabase : public engine::Object {
 public:
  std::vector<std::shared_ptr<const SkinDefinition>> skins;

  const std::vector<std::shared_ptr<const SkinDefinition>>& Skins() const { return skins; }
  std::int32_t Count() const { return static_cast<std::int32_t>(skins.size()); }
  // The entry at `index` clamped to the list; none for an empty list.
  const SkinDefinition* Get(std::int32_t index) const;
  // The first present entry with exactly this id; none for a blank id or no match.
  const SkinDefinition* GetById(std::string_view skinId) const;
  std::int32_t IndexOf(std::string_view skinId) const;
};

}  // namespace hummbox::profile
