// Preferences: a device's small store of integer and text values by key. Changes live in memory
// until Save(), which writes the whole store atomically (a temporary file, then a rename). A
// missing file reads as empty; a corrupt one reads as empty with a warning. A key whose value is
// neither a whole number in int range nor a text is skipped with a warning and written back
// unchanged by Save() (unless set or deleted since), so one bad value loses nothing else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace hummbox::engine {

class Log;

class Preferences {
 public:
  Preferences(std::filesystem::path file, Log& log);

  int GetInt(const std::string& key, int defaultValue = 0) const;
  void SetInt(const std::string& key, int value);
  std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
  void SetString(const std::string& key, const std::string& value);
  bool HasKey(const std::string& key) const { return values_.count(key) > 0; }
  void DeleteKey(const std::string& key);
  void DeleteAll();
  // Writes the store; false (with an error logged) when the file could not be written.
  bool Save();
  void Reload();
  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  Log& log_;
  std::map<std::string, std::variant<int, std::string>> values_;
  std::map<std::string, nlohmann::json> unread_;  // keys the file holds that this store cannot read
};

}  // namespace hummbox::engine
