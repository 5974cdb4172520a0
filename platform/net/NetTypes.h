// NetTypes: the small shared vocabulary of the networking layer — client ids, peers, the start-up
// configuration and the answers of a networked scene load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"

namespace hummbox::net {

class NetObject;

// The host's own client is 0; remote clients get 1, 2, ... in join order, never reused in a run.
using ClientId = std::uint64_t;
inline constexpr ClientId kHostClientId = 0;

enum class LoadMode { Single, Additive };

// The answer of SceneSync::LoadForAll; its name is shown to people (ToString).
enum class SceneLoadStatus {
  Started,          // the load runs; SceneLoaded follows on every peer
  Disabled,         // NetConfig::sceneSync is off
  UnknownScene,     // the scene is not in the build
  Busy,             // a networked load is already under way
  NotServer,        // only the host loads scenes for everyone
  NotRunning,       // the layer is not running
  ModeUnsupported,  // our engine keeps one active scene, so Additive cannot be honoured
};
std::string_view ToString(SceneLoadStatus status);
std::string_view ToString(LoadMode mode);

// One connected client as every peer sees it.
struct PeerInfo {
  ClientId id = 0;
  engine::Handle<NetObject> playerObject;  // its player object once spawned; reads as none when gone
};

struct NetConfig {
  bool sceneSync = true;            // the host loads networked scenes for every peer
  std::uint16_t version = 0;        // protocol version; a client with another one is refused
  std::vector<engine::Prefab> templates;  // templates that may be spawned dynamically, same list on every peer
  double clientTimeoutSeconds = 10; // a silent link is dropped after this long (real transports)
  double clockPingSeconds = 1;      // how often a client samples the host's clock

  // Fails loudly (InvalidOperationException) on a configuration that cannot run.
  void Validate() const;
};

// Disconnect reasons people see (LastDisconnectReason).
namespace reason {
inline constexpr std::string_view kVersionMismatch = "Protocol version mismatch.";
inline constexpr std::string_view kTemplateMismatch = "Networked template list mismatch.";
inline constexpr std::string_view kHostClosed = "The host closed the room.";
inline constexpr std::string_view kTimedOut = "Connection timed out.";
inline constexpr std::string_view kNoRelay = "Could not connect to the relay.";
inline constexpr std::string_view kKicked = "Disconnected by host.";
inline constexpr std::string_view kMessageLimit = "Message limit exceeded.";
inline constexpr std::string_view kMalformed = "Malformed message.";
inline constexpr std::string_view kSceneMismatch = "Networked scene does not match the host's.";
inline constexpr std::string_view kShutdown = "The network was shut down.";
}  // namespace reason

}  // namespace hummbox::net
