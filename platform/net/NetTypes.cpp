#include "platform/net/NetTypes.h"

#include <set>

#include "platform/engine/Exceptions.h"

namespace hummbox::net {

std::string_view ToString(SceneLoadStatus status) {
  switch (status) {
    case SceneLoadStatus::Started: return "Started";
    case SceneLoadStatus::Disabled: return "Disabled";
    case SceneLoadStatus::UnknownScene: return "UnknownScene";
    case SceneLoadStatus::Busy: return "Busy";
    case SceneLoadStatus::NotServer: return "NotServer";
    case SceneLoadStatus::NotRunning: return "NotRunning";
    case SceneLoadStatus::ModeUnsupported: return "ModeUnsupported";
  }
  return "Unknown";
}

std::string_view ToString(LoadMode mode) { return mode == LoadMode::Single ? "Single" : "Additive"; }

void NetConfig::Validate() const {
  std::set<std::string> names;
  for (const auto& t : templates) {
    if (t.name.empty()) throw engine::InvalidOperationException("A networked template has no name.");
    if (!names.insert(t.name).second)
      throw engine::InvalidOperationException("Networked template '" + t.name + "' is listed twice.");
  }
  if (clientTimeoutSeconds <= 0) throw engine::InvalidOperationException("clientTimeoutSeconds must be positive.");
  if (clockPingSeconds <= 0) throw engine::InvalidOperationException("clockPingSeconds must be positive.");
}

}  // namespace hummbox::net
