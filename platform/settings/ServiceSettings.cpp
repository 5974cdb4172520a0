#include "platform/settings/ServiceSettings.h"

#include "platform/engine/FileUtil.h"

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
  if (auto it = overrides_.find(name); it != overrides_.end() && it->second.is_object()) return it->second;
  std::vector<std::filesystem::path> order{device_.app().persistentDataPath() / kFileName};
  order.insert(order.end(), files_.begin(), files_.end());
  for (const auto& file : order) {
    auto text = engine::ReadWholeFile(file);
    if (!text) continue;
    auto doc = nlohmann::json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) {
      device_.log().Warning("[ServiceSettings] Ignoring " + file.filename().string() + ": not a JSON object.");
      continue;
    }
    if (auto it = doc.find(name); it != doc.end() && it->is_object()) return *it;
  }
  return nlohmann::json::object();
}

std::string ReadString(const nlohmann::json& section, const std::string& key, const std::string& fallback) {
  auto it = section.find(key);
  return it != section.end() && it->is_string() ? it->get<std::string>() : fallback;
}

double ReadNumber(const nlohmann::json& section, const std::string& key, double fallback) {
  auto it = section.find(key);
  return it != section.end() && it->is_number() ? it->get<double>() : fallback;
}

bool ReadBool(const nlohmann::json& section, const std::string& key, bool fallback) {
  auto it = section.find(key);
  return it != section.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

}  // namespace hummbox::settings
