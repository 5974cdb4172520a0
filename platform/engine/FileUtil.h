// FileUtil: whole-file reads and atomic writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace hummbox::engine {

// Writes `bytes` to a temporary file beside `path`, flushes it and renames it over `path`, so a
// reader sees the old file or the new one, never half of one. Creates missing folders.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace hummbox::engine
