// EnumNames: the text of an enumeration value from its table of names (indexed by value), the
// one way enumerations become text here. EnumName gives a fixed text for a value outside the
// table; NameOf gives the number itself, as log lines print values that came off the wire.
//
// Needs: nothing beyond the standard library.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace hummbox::engine {

template <class E>
constexpr std::string_view EnumName(std::span<const std::string_view> names, E value, std::string_view outside) {
  auto i = static_cast<std::int64_t>(value);
  return i >= 0 && i < static_cast<std::int64_t>(names.size()) ? names[static_cast<std::size_t>(i)] : outside;
}

template <class E>
std::string NameOf(std::span<const std::string_view> names, E value) {
  auto i = static_cast<std::int64_t>(value);
  if (i >= 0 && i < static_cast<std::int64_t>(names.size())) return std::string(names[static_cast<std::size_t>(i)]);
  return std::to_string(i);
}

}  // namespace hummbox::engine
