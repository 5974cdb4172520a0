/*
 * Turns the networking enums into text and checks a NetConfig before use. The switches have no
 * default branch; a value outside the enum falls through to a general text after the switch, so
 * the result is never empty. The views returned point at string literals and stay valid for the
 * whole run.
 */
#include "platform/net/NetTypes.h"

#include <set>

#include "platform/engine/Exceptions.h"

namespace hummbox::net {

std::string_view ToString(SceneLoadStatus status) {
  switch (status) {
    case SceneLoadStatus::Started:
      return "Started";
    case SceneLoadStatus::Disabled:
      return "Disabled";
    case SceneLoadStatus::UnknownScene:
      return "UnknownScene";
    case SceneLoadStatus::Busy:
      return "Busy";
    case SceneLoadStatus::NotServer:
      return "NotServer";
    case SceneLoadStatus::NotRunning:
      return "NotRunning";
    case SceneLoadStatus::ModeUnsupported:
      return "ModeUnsupported";
  }
  return "Unknown";
}

std::string_view ToString(Reason reason) {
  switch (reason) {
    case Reason::VersionMismatch:
      return "Protocol version mismatch.";
    case Reason::TemplateMismatch:
      return "Networked template list mismatch.";
    case Reason::HostClosed:
      return "The host closed the room.";
    case Reason::TimedOut:
      return "Connection timed out.";
    case Reason::NoRelay:
      return "Could not connect to the relay.";
    case Reason::Kicked:
      return "Disconnected by host.";
    case Reason::MessageLimit:
      return "Message limit exceeded.";
    case Reason::Malformed:
      return "Malformed message.";
    case Reason::SceneMismatch:
      return "Networked scene does not match the host's.";
    case Reason::NoHello:
      return "The connection did not introduce itself in time.";
  }
  return "Disconnected.";
}

std::string_view ToString(LoadMode mode) {
  // Any value other than Single reads as Additive, so a third mode would need its own case here.
  return mode == LoadMode::Single ? "Single" : "Additive";
}

// Throws at the first problem found, templates before limits. An empty template list passes.
void NetConfig::Validate() const {
  std::set<std::string> names;
  for (const auto& t : templates) {
    if (t.name.empty()) throw engine::InvalidOperationException("A networked template has no name.");
    // Templates are looked up by name when spawning, so names must be unique: for Crate, Door,
    // Crate the third insert reports false and throws.
    if (!names.insert(t.name).second)
      throw engine::InvalidOperationException("Networked template '" + t.name + "' is listed twice.");
  }
  if (clockPingSeconds <= 0) throw engine::InvalidOperationException("clockPingSeconds must be positive.");
  if (helloSeconds <= 0 || maxPendingClients == 0 || frameMessages == 0 || frameBytes == 0)
    throw engine::InvalidOperationException("The admission and frame limits must be positive.");
}

}  // namespace hummbox::net
