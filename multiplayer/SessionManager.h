// SessionManager: the room controller — creates, joins, matches, locks, unlocks and leaves
// rooms, brings the network up and spawns the players' objects. One long-lived Instance per
// device.
//
// Partial: only what the match and the local party call stands. Lock and unlock answer from the
// room state held here (a device that hosts a room is told so with BeginHostedRoom; unlocking
// does not yet ask the match whether it is back in its lobby), and LeaveSession shuts the
// networking layer down and loads the main menu. TrySpawnPlayer gives one client its player
// object when the host asks for it; there is no pending-spawn queue, no per-frame spawn pass and
// no late-client rejection yet. Sign-in, the room service, the spawn queue and the readiness
// waits come with the sessions issues, which fill in this same file.
//
// Needs: platform/engine (Component, Task), platform/net (NetCore, NetObject), match
// (ImitorGameManager for slots and spawn points, ImitorPlayer), profile (PlayerDataManager).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/net/NetTypes.h"

namespace hummbox::multiplayer {

class SessionManager : public engine::Component {
 public:
  // The networking protocol version; only builds of the same code meet.
  static constexpr std::uint16_t MultiplayerVersionCode = 6;

  std::string m_GameSceneName = "Game";
  std::string m_MainMenuSceneName = "MainMenu";
  // The networked player's template: a NetObject and an ImitorPlayer on its root; none by default.
  std::shared_ptr<const engine::Prefab> m_PlayerPrefab;

  static SessionManager* Instance();

  // True while a room operation, lock, unlock or leave runs.
  bool IsSessionBusy() const { return busy_; }
  const std::string& SessionCode() const { return sessionCode_; }
  std::int32_t MaxPlayers() const { return maxPlayers_; }
  bool IsHost() const { return isHost_; }
  bool IsMatchLocked() const { return matchLocked_; }

  // Stands in for a room operation until the room service is built: this device is in a room
  // with `code`, as its host or not.
  void BeginHostedRoom(std::string code, bool isHost, std::int32_t maxPlayers = 4);

  // Host: locks the room against late joiners; false when busy or not the host.
  engine::Task<bool> LockSessionForMatchAsync();
  // Host: reopens the room; false when busy or not the host.
  engine::Task<bool> UnlockSessionForLobbyAsync();
  // Leaves the room, shuts the networking layer down and loads the main menu.
  engine::Task<void> LeaveSession();

  // The trimmed profile name, or "Player" without a profile or with a blank name.
  static std::string GetLocalPlayerName();

  // Host: gives client `clientId` its player object at the slot and spawn point the match
  // controller assigns, named after the host's profile for the host's own player and
  // "Player <slot + 1>" for the others. True when the id is done with (spawned, not connected,
  // already has one, or failed: a failed client is disconnected, a failed host leaves); false to
  // try again later (no match controller yet, or no free slot).
  bool TrySpawnPlayer(net::ClientId clientId);

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  // The host's own player object could not be made: the host leaves, which ends the room.
  void HandleFatalHostSpawnError();

  bool busy_ = false;
  bool isHost_ = false;
  bool inRoom_ = false;
  bool matchLocked_ = false;
  std::string sessionCode_;
  std::int32_t maxPlayers_ = 4;
};

}  // namespace hummbox::multiplayer
