// ServiceSettings: the configuration of the device-side services (advertising units and key,
// store answers and links, analytics file, the connectivity probe's "checkUrl" and "caFile"), read
// from JSON files rather than built into code.
//
// A section ("ads", "store", ...) is looked up in "services.json" in the device's data folder
// first, then in the files the app adds (the settings it ships in its assets), so one device can
// override what the game ships. The first file that has the section gives it whole. A file that
// is missing is skipped quietly; one that does not parse is skipped with a warning. A number out
// of a double's range reads as missing (its member takes the default), with a warning, and the
// rest of the file still counts.
//
// Needs: platform/engine (Device, Log), nlohmann-json.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Device.h"

namespace hummbox::settings {

class ServiceSettings : public engine::Service {
 public:
  static constexpr const char* kFileName = "services.json";

  explicit ServiceSettings(engine::Device& device) : device_(device) {}
  // The device's settings service, added on first use.
  static ServiceSettings& Of(engine::Device& device);

  // Adds a file read after the device's own (and after files added earlier).
  void AddFile(std::filesystem::path file);
  // The section `name`, or an empty object when no file has it (or it is not an object).
  nlohmann::json Section(const std::string& name) const;
  // Puts a section in front of every file (tests, tools, command-line overrides).
  void Override(const std::string& name, nlohmann::json section);

 private:
  void WarnOnce(const std::filesystem::path& file, const std::string& text) const;

  engine::Device& device_;
  std::vector<std::filesystem::path> files_;
  mutable std::set<std::string> warned_;
  std::map<std::string, nlohmann::json> overrides_;
};

// Typed reads of a section's members: the default when the member is missing or of another type.
std::string ReadString(const nlohmann::json& section, const std::string& key, const std::string& fallback = "");
double ReadNumber(const nlohmann::json& section, const std::string& key, double fallback);
bool ReadBool(const nlohmann::json& section, const std::string& key, bool fallback);

}  // namespace hummbox::settings
