/*
 * Finds one named JSON section by trying the overrides, then the data-folder file, then the added
 * files in turn, and returns a copy of the first object found. Files are read and parsed again at
 * each look-up, so a change on disk shows in the next Section call but not in a copy a caller has
 * kept. The free Read functions then take single members out of such a section by JSON type.
 */
#include "platform/settings/ServiceSettings.h"

#include "platform/engine/FileUtil.h"
#include "platform/engine/SettingsJson.h"

namespace hummbox::settings {

ServiceSettings& ServiceSettings::Of(engine::Device& device) {
  if (auto* s = device.FindService<ServiceSettings>()) return *s;
  return device.AddService<ServiceSettings>(device);
}

void ServiceSettings::AddFile(std::filesystem::path file) {
  files_.push_back(std::move(file));
}

void ServiceSettings::Override(const std::string& name, nlohmann::json section) {
  overrides_[name] = std::move(section);
}

nlohmann::json ServiceSettings::Section(const std::string& name) const {
  // An override that is not an object hides nothing: after Override("ads", nullptr) the look-up
  // goes on to the files.
  if (auto it = overrides_.find(name); it != overrides_.end() && it->second.is_object()) return it->second;
  std::vector<std::filesystem::path> order{device_.app().persistentDataPath() / kFileName};
  order.insert(order.end(), files_.begin(), files_.end());
  for (const auto& file : order) {
    auto text = engine::ReadWholeFile(file);
    if (!text) continue;
    auto parsed = engine::SettingsJson::Parse(*text);
    if (!parsed.ok() || !parsed.doc.is_object()) {
      WarnOnce(file, "[ServiceSettings] Ignoring " + file.filename().string() + ": not a JSON object.");
      continue;
    }
    if (!parsed.outOfRange.empty())
      WarnOnce(file, "[ServiceSettings] " + file.filename().string() + ": " + parsed.OutOfRangeNote());
    if (auto it = parsed.doc.find(name); it != parsed.doc.end() && it->is_object()) return *it;
  }
  return nlohmann::json::object();
}

// The key is path and text together, so a file whose fault changes is reported again.
void ServiceSettings::WarnOnce(const std::filesystem::path& file, const std::string& text) const {
  // Sections are read again on every look-up; the file's fault is told once.
  if (warned_.insert(file.string() + '\n' + text).second) device_.log().Warning(text);
}

std::string ReadString(const nlohmann::json& section, const std::string& key, const std::string& fallback) {
  auto it = section.find(key);
  return it != section.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Integers count as numbers and are converted; the string "3" does not and gives the fallback.
double ReadNumber(const nlohmann::json& section, const std::string& key, double fallback) {
  auto it = section.find(key);
  return it != section.end() && it->is_number() ? it->get<double>() : fallback;
}

bool ReadBool(const nlohmann::json& section, const std::string& key, bool fallback) {
  auto it = section.find(key);
  return it != section.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace hummbox::settings
