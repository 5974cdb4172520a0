// SessionManager: the room controller — creates, joins, matches, locks, unlocks and leaves
// rooms, brings the network up and spawns the players' objects. One long-lived Instance per
// device.
//
// At creation the first copy on a device registers itself, stays across scene loads and runs the
// start-up chain: sign-in, the profile load, the account's display name from the profile, and
// the sound library check. The chain is shared: callers during a run await that run; a run that
// failed, or whose result no longer holds, is replaced by the next call. Its progress and its
// failure texts go out through InitializationStatusChanged; the room status through
// SessionStatusChanged.
//
// Partial: beside the start-up chain, only what the match and the local party call stands. Lock
// and unlock answer from the room state held here (a device that hosts a room is told so with
// BeginHostedRoom; unlocking does not yet ask the match whether it is back in its lobby), and
// LeaveSession shuts the networking layer down and loads the main menu. TrySpawnPlayer gives one
// client its player object when the host asks for it; there is no pending-spawn queue, no
// per-frame spawn pass and no late-client rejection yet. The room service, the spawn queue and
// the readiness waits come with the sessions issues, which fill in this same file.
//
// Needs: platform/engine (Component, Event, Task), platform/net (NetCore, NetObject), match
// (ImitorGameManager for slots and spawn points, ImitorPlayer), profile (PlayerDataManager),
// multiplayer/AuthenticationManager, shell (ImitorSoundUpdater).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/net/NetTypes.h"
#include "shell/ImitorSoundUpdater.h"

namespace hummbox::multiplayer {

class SessionManager : public engine::Component {
 public:
  // The networking protocol version; only builds of the same code meet.
  static constexpr std::uint16_t MultiplayerVersionCode = 6;
  // The room build tag: the version code, ":", and the sound pack the updater installed (nothing
  // after the colon while the built-in sounds stand), so only players with the same pack meet.
  std::string VersionCodeText() const;

  // The sound-pack updater the chain awaits; found by type among the loaded objects when unset.
  engine::Handle<shell::ImitorSoundUpdater> soundUpdater;
  std::string m_GameSceneName = "Game";
  std::string m_MainMenuSceneName = "MainMenu";
  // The networked player's template: a NetObject and an ImitorPlayer on its root; none by default.
  std::shared_ptr<const engine::Prefab> m_PlayerPrefab;

  static SessionManager* Instance();

  // The shared start-up chain; a completed task while its result still holds.
  engine::Task<void> InitializeAsync();
  // The last chain run succeeded.
  bool IsInitialized() const { return initialized_; }
  const std::string& InitializationStatus() const { return initializationStatus_; }
  bool IsInitializing() const { return initializing_; }
  const std::string& SessionStatus() const { return sessionStatus_; }
  bool IsSessionStatusInProgress() const { return sessionStatusInProgress_; }
  // Raised on every report.
  engine::Event<const std::string&, bool> InitializationStatusChanged;
  // Raised only when the text or the flag changes.
  engine::Event<const std::string&, bool> SessionStatusChanged;
  void ReportInitializationStatus(const std::string& message, bool inProgress);
  void ReportSessionStatus(const std::string& message, bool inProgress = true);
  // Signed in: sets the account's display name to GetLocalPlayerName(); a refusal of the
  // sign-in service is only a warning.
  engine::Task<void> SynchronizePlayerNameAsync();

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
  engine::Task<void> StartUpAsync();
  // One run of the start-up chain; only InitializeAsync starts it.
  engine::Task<void> InitializeSessionServicesAsync();

  bool initialized_ = false;
  engine::Task<void> m_InitializationTask;
  std::string initializationStatus_;
  bool initializing_ = false;
  std::string sessionStatus_;
  bool sessionStatusInProgress_ = false;

  bool busy_ = false;
  bool isHost_ = false;
  bool inRoom_ = false;
  bool matchLocked_ = false;
  std::string sessionCode_;
  std::int32_t maxPlayers_ = 4;
};

}  // namespace hummbox::multiplayer
