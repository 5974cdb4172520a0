/*
 * Turns the text of a sound manifest into optional fields and decides whether the pack it
 * describes can be used. ReadManifest is lenient: a member of the wrong type becomes a missing
 * one. Validate is strict and throws at the first thing it cannot accept, leaning on CategoryOf
 * and AudioFormat for single entries. No state is kept between calls.
 */
#include <nlohmann/json.hpp>
#include <set>

#include "platform/engine/Exceptions.h"
#include "platform/engine/Text.h"
#include "services/ImitorSoundUpdater.h"

// The manifest's reading and validation: no coroutines here, so the fuzzer sees all of it.
namespace hummbox::services {
namespace {

// Being noreturn, it lets AudioFormat end without a value and lets Validate dereference an
// optional right after testing it.
[[noreturn]] void Refuse(const std::string& message) {
  throw engine::InvalidDataException(message);
}

// Nothing is converted: a version written as the number 3 reads as missing, which Validate then
// refuses.
std::optional<std::string> StringMember(const nlohmann::json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Empty segments are kept so that Validate can refuse them: "a//b" gives "a", "", "b". The result
// holds at least one segment, which makes front() valid there.
std::vector<std::string> Split(const std::string& file) {
  std::vector<std::string> segments;
  std::size_t from = 0;
  for (;;) {
    std::size_t at = file.find('/', from);
    segments.push_back(file.substr(from, at == std::string::npos ? std::string::npos : at - from));
    if (at == std::string::npos) return segments;
    from = at + 1;
  }
}

bool IsPathCharacter(char16_t u) {
  return engine::text::IsLetter(u) || engine::text::IsDecimalDigit(u) || u == u'-' || u == u'.' || u == u'_';
}

// Paths compare ignoring case, so one pack holds the same files on every file system.
std::string Key(const std::string& path) {
  return engine::text::ToUpperAscii(path);
}

}  // namespace

std::optional<SoundCategory> ImitorSoundUpdater::CategoryOf(const std::string& name) {
  // Relies on animals and beatbox being the first and last values with no gaps between; a category
  // outside that range would not be found.
  for (int c = static_cast<int>(SoundCategory::animals); c <= static_cast<int>(SoundCategory::beatbox); ++c) {
    auto category = static_cast<SoundCategory>(c);
    if (name == ToString(category)) return category;
  }
  return std::nullopt;
}

std::optional<ImitorSoundUpdater::Manifest> ImitorSoundUpdater::ReadManifest(const std::string& text) {
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    Refuse(e.what());
  }
  if (!json.is_object()) return std::nullopt;
  Manifest manifest;
  manifest.version = StringMember(json, "version");
  auto sounds = json.find("sounds");
  if (sounds == json.end() || !sounds->is_array()) return manifest;
  manifest.sounds.emplace();
  for (const auto& item : *sounds) {
    if (!item.is_object()) {
      // The bad item keeps its place as an empty entry, so Validate refuses the manifest instead
      // of the item vanishing unnoticed.
      manifest.sounds->emplace_back();
      continue;
    }
    manifest.sounds->push_back(Entry{StringMember(item, "category"), StringMember(item, "file")});
  }
  return manifest;
}

audio::AudioType ImitorSoundUpdater::AudioFormat(const std::string& file) {
  // Only the last segment counts, so "pack.v2/kick" has no extension, while "drums/Kick.MP3" gives
  // ".mp3".
  std::string name = file.substr(file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1);
  auto dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? "" : engine::text::ToLowerAscii(name.substr(dot));
  if (extension == ".mp3") return audio::AudioType::MPEG;
  if (extension == ".wav") return audio::AudioType::WAV;
  if (extension == ".ogg") return audio::AudioType::OGGVORBIS;
  Refuse("Supported sound files: .mp3, .wav, .ogg");
}

void ImitorSoundUpdater::Validate(const std::optional<Manifest>& manifest, const std::string& version) {
  if (!manifest || manifest->version != version || !manifest->sounds || manifest->sounds->empty())
    Refuse("Manifest is empty or its version does not match version.txt.");
  std::set<std::string> files;
  // Folders the paths pass through, and the cache's own files, which no sound may stand in for.
  std::set<std::string> folders;
  const std::set<std::string> reserved = {Key(kManifestFile), Key(kVersionFile)};
  for (const auto& entry : *manifest->sounds) {
    if (!entry || !entry->category || !CategoryOf(*entry->category)) Refuse("Invalid sound category.");
    if (!entry->file || entry->file->empty()) Refuse("Missing sound file.");
    const std::string& file = *entry->file;
    std::vector<std::string> segments = Split(file);
    for (const auto& segment : segments) {
      if (segment.empty() || segment == "." || segment == "..") Refuse("Invalid file path.");
      for (char16_t u : engine::text::ToUtf16(segment))
        if (!IsPathCharacter(u)) Refuse("Use letters, digits, underscores, hyphens and dots in file paths.");
    }
    // Called only for its exception; the type is not needed here.
    AudioFormat(file);
    std::string key = Key(file);
    if (files.count(key)) Refuse("Duplicate sound file: " + file);
    std::string prefix;
    // Catches a file named like an earlier folder. Reserved names are compared with the first
    // segment only, because those files sit at the top of the folder.
    bool collides = folders.count(key) || reserved.count(Key(segments.front()));
    // Catches the reverse, a folder named like an earlier file: for "a/b/c.ogg" it looks up "A",
    // then "A/B".
    for (std::size_t i = 0; i + 1 < segments.size() && !collides; ++i) {
      prefix += (i ? "/" : "") + Key(segments[i]);
      collides = files.count(prefix) > 0;
    }
    if (collides) Refuse("Sound file path collides with another file or folder: " + file);
    prefix.clear();
    for (std::size_t i = 0; i + 1 < segments.size(); ++i) {
      prefix += (i ? "/" : "") + Key(segments[i]);
      // Recorded only once the path has passed, for the entries that follow.
      folders.insert(prefix);
    }
    files.insert(key);
  }
}

}  // namespace hummbox::services
