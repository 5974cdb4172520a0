// EnumNames: the text of an enumeration value from its table of names (indexed by value), or the
// number itself for a value outside the table, as log lines print values that came off the wire.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hummbox::match {

template <class E>
std::string NameOf(std::span<const std::string_view> names, E value) {
  auto i = static_cast<std::int64_t>(value);
  if (i >= 0 && i < static_cast<std::int64_t>(names.size())) return std::string(names[static_cast<std::size_t>(i)]);
  return std::to_string(i);
}

}  // namespace hummbox::match
