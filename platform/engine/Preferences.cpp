#include "platform/engine/Preferences.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Log.h"

namespace hummbox::engine {

Preferences::Preferences(std::filesystem::path file, Log& log) : file_(std::move(file)), log_(log) { Reload(); }

void Preferences::Reload() {
  values_.clear();
  std::error_code ec;
  if (!std::filesystem::exists(file_, ec)) return;
  std::ifstream in(file_, std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  auto doc = nlohmann::json::parse(buf.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    log_.Warning("[Preferences] The preferences file is corrupt; starting with empty preferences.");
    return;
  }
  for (auto& [key, v] : doc.items()) {
    if (v.is_number_integer()) {
      auto n = v.get<std::int64_t>();
      if (n >= INT32_MIN && n <= INT32_MAX) values_[key] = static_cast<int>(n);
    } else if (v.is_string()) {
      values_[key] = v.get<std::string>();
    }
  }
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
  auto it = values_.find(key);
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
  for (auto& [key, v] : values_) {
    if (std::holds_alternative<int>(v))
      doc[key] = std::get<int>(v);
    else
      doc[key] = std::get<std::string>(v);
  }
  std::string error;
  if (!WriteFileAtomically(file_, doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace), error)) {
    log_.Error("[Preferences] Could not save preferences: " + error);
    return false;
  }
  return true;
}

}  // namespace hummbox::engine
