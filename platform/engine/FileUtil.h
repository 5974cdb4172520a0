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

// The game's assets folder: $HUMMBOX_ASSETS (or $HUMMBOX_ASSETS_DIR) when set, else the first of
// the source tree's assets, ./assets and an "assets" folder beside or above the executable that
// exists.
std::filesystem::path AssetsFolder();
// A file in the assets folder ("fonts/DejaVuSans.ttf"): the first of those folders that holds it.
std::filesystem::path FindAsset(const std::string& relative);

}  // namespace hummbox::engine
