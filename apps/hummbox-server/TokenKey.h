// TokenKey: the HMAC key of session tokens, read from its file, or made (32 random bytes as hex)
// and written owner-only when the file does not exist. Nodes that share a database share it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace hummbox::server::app {

std::optional<std::string> LoadOrMakeTokenKey(const std::filesystem::path& file, std::string& error);

}  // namespace hummbox::server::app
