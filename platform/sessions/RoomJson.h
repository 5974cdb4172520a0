// RoomJson: the JSON form of the room values (RoomTypes) — the bodies of the room service's
// HTTP routes, the room directory's stored records and the in-process client's call log.
// Reading is strict: a missing or mistyped field, an unknown name or an unknown member throws
// RoomJsonError, so whatever reads outside input refuses it whole.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "platform/sessions/RoomTypes.h"

namespace hummbox::sessions {

class RoomJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

nlohmann::json ToJson(const RoomCreateOptions& options);
nlohmann::json ToJson(const RoomJoinOptions& options);
nlohmann::json ToJson(const std::vector<RoomFilter>& filters);
nlohmann::json ToJson(const QuickMatchOptions& options);
nlohmann::json ToJson(const RoomChanges& changes);
nlohmann::json ToJson(const RoomSnapshot& room);
nlohmann::json ToJson(const RoomSummary& summary);
nlohmann::json ToJson(const std::map<std::string, RoomProperty>& properties);
nlohmann::json ToJson(const std::map<std::string, PlayerProperty>& properties);

RoomCreateOptions CreateOptionsFromJson(const nlohmann::json& j);
RoomJoinOptions JoinOptionsFromJson(const nlohmann::json& j);
std::vector<RoomFilter> FiltersFromJson(const nlohmann::json& j);
QuickMatchOptions QuickMatchFromJson(const nlohmann::json& j);
RoomChanges ChangesFromJson(const nlohmann::json& j);
RoomSnapshot SnapshotFromJson(const nlohmann::json& j);
RoomSummary SummaryFromJson(const nlohmann::json& j);
std::map<std::string, RoomProperty> RoomPropertiesFromJson(const nlohmann::json& j);
std::map<std::string, PlayerProperty> PlayerPropertiesFromJson(const nlohmann::json& j);

}  // namespace hummbox::sessions
