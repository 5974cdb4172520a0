/*
 * Loads a JSON object into two maps, values_ for the ints and texts the getters can answer and
 * unread_ for everything else, and merges both again on Save. The constructor loads through
 * Reload; after that, nothing touches the file until Save or another Reload.
 */
#include "platform/engine/Preferences.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Log.h"
#include "platform/engine/SettingsJson.h"

namespace hummbox::engine {

Preferences::Preferences(std::filesystem::path file, Log& log) : file_(std::move(file)), log_(log) { Reload(); }

// Unsaved changes are dropped first, even if the file then proves missing or corrupt.
void Preferences::Reload() {
  values_.clear();
  unread_.clear();
  // With an error code, a failed existence check reads as a missing file instead of throwing.
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  SettingsJson parsed = SettingsJson::Parse(buf.str());
  if (!parsed.ok() || !parsed.doc.is_object()) {
    log_.Warning("[Preferences] The preferences file is corrupt; starting with empty preferences.");
    return;
  }
  if (!parsed.outOfRange.empty()) log_.Warning("[Preferences] " + parsed.OutOfRangeNote());
  for (auto& [key, v] : parsed.doc.items()) {
    // is_number_integer also holds for unsigned numbers, so they are excluded here and tested as
    // unsigned below, where a huge one cannot wrap negative. So -5 is taken here and 5 by the next
    // branch, while 3000000000 matches neither and lands in unread_.
    if (v.is_number_integer() && !v.is_number_unsigned()) {
      auto n = v.get<std::int64_t>();
      if (n >= INT32_MIN && n <= INT32_MAX) {
        values_[key] = static_cast<int>(n);
        continue;
      }
    } else if (v.is_number_unsigned() && v.get<std::uint64_t>() <= INT32_MAX) {
      values_[key] = static_cast<int>(v.get<std::uint64_t>());
      continue;
    } else if (v.is_string()) {
      values_[key] = v.get<std::string>();
      continue;
    }
    // Kept as it was, so saving the rest does not drop it.
    log_.Warning("[Preferences] Skipping \"" + key + "\": not a whole number in range nor a text.");
    unread_[key] = v;
  }
}

// Must clear both maps, or Save would write an unreadable value back.
void Preferences::DeleteKey(const std::string& key) {
  values_.erase(key);
  unread_.erase(key);
}

void Preferences::DeleteAll() {
  values_.clear();
  unread_.clear();
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
  // No conversion between types: a key holding the text "5" yields the default here.
  if (it == values_.end() || !std::holds_alternative<int>(it->second)) return defaultValue;
  return std::get<int>(it->second);
}

void Preferences::SetInt(const std::string& key, int value) { values_[key] = value; }

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
  auto it = values_.find(key);
  if (it == values_.end() || !std::holds_alternative<std::string>(it->second)) return defaultValue;
  return std::get<std::string>(it->second);
}

void Preferences::SetString(const std::string& key, const std::string& value) { values_[key] = value; }

bool Preferences::Save() {
  nlohmann::json doc = nlohmann::json::object();
  // Unread entries go first so that a value set since under the same key overwrites the old one.
  for (auto& [key, v] : unread_) doc[key] = v;
  for (auto& [key, v] : values_) {
    if (std::holds_alternative<int>(v))
      doc[key] = std::get<int>(v);
    else
      doc[key] = std::get<std::string>(v);
  }
  std::string error;
  // The replace handler substitutes invalid UTF-8 in a text; the default handler would throw and
  // nothing would be saved.
  if (!WriteFileAtomically(file_, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), error)) {
    log_.Error("[Preferences] Could not save preferences: " + error);
    return false;
  }
  return true;
}

}  // namespace hummbox::engine
