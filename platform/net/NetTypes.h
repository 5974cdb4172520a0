// NetTypes: the small shared vocabulary of the networking layer — client ids, peers, the start-up
// configuration and the answers of a networked scene load.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scene.h"
#include "platform/net/PeerBudget.h"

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
  bool sceneSync = true;                  // the host loads networked scenes for every peer
  std::uint16_t version = 0;              // protocol version; a client with another one is refused
  bool autoSpawnPlayer = false;           // kept false: the session code spawns player objects itself
  std::vector<engine::Prefab> templates;  // templates that may be spawned dynamically, same list on every peer
  double clockPingSeconds = 1;            // how often a client samples the host's clock
  // Host: what one client may make it handle; over budget, the client is disconnected.
  BudgetLimits clientBudget;
  std::size_t frameMessages = 20000;         // host: messages handled per frame over all clients;
  std::size_t frameBytes = 8 * 1024 * 1024;  // the rest waits in the transport for the next frame
  double pingAnswerSeconds = 0.25;           // host: a client's clock pings are answered at most this often
  double helloSeconds = 5;                   // host: a connection that has not said hello by then is closed
  std::size_t maxPendingClients = 8;         // host: connections without their hello yet; more are closed at once

  // Fails loudly (InvalidOperationException) on a configuration that cannot run.
  void Validate() const;
};

// Why a connection ended; ToString gives the text people see (LastDisconnectReason).
enum class Reason {
  VersionMismatch,   // "Protocol version mismatch."
  TemplateMismatch,  // "Networked template list mismatch."
  HostClosed,        // "The host closed the room."
  TimedOut,          // "Connection timed out."
  NoRelay,           // "Could not connect to the relay."
  Kicked,            // "Disconnected by host."
  MessageLimit,      // "Message limit exceeded."
  Malformed,         // "Malformed message."
  SceneMismatch,     // "Networked scene does not match the host's."
  NoHello,           // "The connection did not introduce itself in time."
};
std::string_view ToString(Reason reason);

}  // namespace hummbox::net
