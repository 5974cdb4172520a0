// PlayerName: the server's rule for display names: trimmed of white space at both ends, then
// 1 to 64 bytes of well-formed UTF-8 without control characters, at least one of them visible
// (a name of only format or invisible characters would show as none).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace hummbox::server::auth {

constexpr std::size_t kMaxNameBytes = 64;

// The name as it would be stored, or none when the rule refuses it.
std::optional<std::string> CleanPlayerName(std::string_view name);

}  // namespace hummbox::server::auth
