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
// Room operations (create, join by code, quick play) pass one gate: one at a time, none while in
// a room. Each waits for the chain, asks the device's room client (OnlineServices::Rooms(),
// which also starts networking), refuses a room of another build, waits until this device stands
// in "Game" with its player object and, on the host, opens the room. Quick play tries up to three
// rooms, skipping the ones that failed. A failed operation leaves nothing behind and its text
// stays in LastJoinError. The host spawns players from a pending queue each frame and turns away
// clients that connect while the room is locked for a match (a lock whose save failed stays
// locked here, and hiding the room at the service is retried). Leaving (also a failed
// operation's clean-up, a lost host, and a host's lost relay link) goes through one close
// routine that returns to the main menu. The bring-up waits count real time, one look a frame.
//
// Needs: platform/engine (Component, Event, Task), platform/net (NetCore, NetObject),
// platform/sessions (OnlineServices, RoomService, Room), multiplayer/RoomMatch (the registered
// match's seats and spawn points) and RoomPlayer, profile (PlayerDataManager),
// services/AuthenticationManager, services/ImitorSoundUpdater.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Task.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetTypes.h"
#include "platform/sessions/Room.h"
#include "platform/sessions/RoomTypes.h"
#include "services/ImitorSoundUpdater.h"

namespace hummbox::multiplayer {

class SessionManager : public engine::Component {
 public:
  // The room at hand can no longer be used; quick play tries another after it.
  class RoomUnavailableException : public engine::Exception {
   public:
    using Exception::Exception;
    const char* KindName() const noexcept override { return "RoomUnavailableException"; }
  };

  static constexpr const char* VersionPropertyKey = "multiplayerVersion";
  static constexpr const char* QuickPlayPropertyKey = "quickPlay";
  static constexpr const char* RoomInstancePropertyKey = "roomInstance";
  static constexpr const char* PlayerNamePropertyKey = "playerName";
  static constexpr int QuickPlayAttempts = 3;
  static constexpr double QuickPlaySearchSeconds = 1.0;
  static constexpr int PublicRoomSize = 4;
  // The networking protocol version; only builds of the same code meet.
  static constexpr std::uint16_t MultiplayerVersionCode = 6;
  // The room build tag: the version code, ":", and the sound pack the updater installed (nothing
  // after the colon while the built-in sounds stand), so only players with the same pack meet.
  std::string VersionCodeText() const;

  // The sound-pack updater the chain awaits; found by type among the loaded objects when unset.
  engine::Handle<services::ImitorSoundUpdater> soundUpdater;
  std::string m_GameSceneName = "Game";
  std::string m_MainMenuSceneName = "MainMenu";
  std::string m_DefaultSessionName = "Hummbox Room";
  // How long a room operation waits for this device to stand in "Game" (at least 5 s).
  double m_GameSceneReadyTimeout = 45;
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

  // Room operations: the room on success, none on refusal or failure (see LastJoinError).
  engine::Task<std::shared_ptr<sessions::Room>> CreateSession(std::string sessionName, std::int32_t maxPlayers,
                                                              bool isPrivate,
                                                              std::optional<std::string> password = std::nullopt);
  engine::Task<std::shared_ptr<sessions::Room>> CreatePublicSession(std::string sessionName = {},
                                                                    std::int32_t maxPlayers = -1);
  engine::Task<std::shared_ptr<sessions::Room>> CreatePrivateSession(std::optional<std::string> password = std::nullopt,
                                                                     std::string sessionName = {},
                                                                     std::int32_t maxPlayers = -1);
  engine::Task<std::shared_ptr<sessions::Room>> JoinSessionByCode(std::string sessionCode,
                                                                  std::optional<std::string> password = std::nullopt);
  // Quick play: an open public room of the same build, or a new public room.
  engine::Task<std::shared_ptr<sessions::Room>> JoinRandomPublicSession();
  // Button bindings for scenes: each starts its operation and leaves the outcome to the
  // controller's own status and error texts. Create: a private room of 4 with the default name
  // and no password.
  void OnCreateRoomButtonClicked();
  void OnQuickPlayButtonClicked();
  // Open public rooms of the same build without password; empty on failure.
  engine::Task<std::vector<sessions::RoomSummary>> GetPublicSessions();

  // Room options; ArgumentOutOfRangeException "Rooms support 2 to 4 players." for a bad capacity.
  sessions::RoomCreateOptions CreateOptions(const std::string& name, std::int32_t capacity, bool isPrivate,
                                            const std::optional<std::string>& password);
  std::vector<sessions::RoomFilter> CreateVersionFilters() const;
  std::vector<sessions::RoomFilter> CreateQuickPlayFilters() const;

  // True while a room operation, lock, unlock or leave runs.
  bool IsSessionBusy() const;
  bool IsInSession() const { return inRoom_; }
  const std::shared_ptr<sessions::Room>& CurrentSession() const { return currentSession_; }
  const std::string& SessionCode() const { return sessionCode_; }
  std::int32_t MaxPlayers() const;
  std::int32_t PlayerCount() const;
  bool IsHost() const;
  bool IsMatchLocked() const { return matchLocked_; }
  const std::optional<std::string>& LastJoinError() const { return lastJoinError_; }

  // A room made without the room client (the local party over its own links): this device is in
  // a room with `code`, as its host or not.
  void BeginHostedRoom(std::string code, bool isHost, std::int32_t maxPlayers = 4);

  // Host: locks the room against late joiners; false when busy or not the host.
  engine::Task<bool> LockSessionForMatchAsync();
  // Host: reopens the room; false when busy or not the host.
  engine::Task<bool> UnlockSessionForLobbyAsync();
  // Leaves the room (cancelling a running operation), shuts the networking layer down and loads
  // the main menu.
  engine::Task<void> LeaveSession();

  // The trimmed profile name, or "Player" without a profile or with a blank name.
  static std::string GetLocalPlayerName();

  // Host: gives client `clientId` its player object at the slot and spawn point the match
  // controller assigns, named after the host's profile for the host's own player and
  // "Player <slot + 1>" for the others. True when the id is done with (spawned, not connected,
  // already has one, or failed: a failed client is disconnected, a failed host leaves); false to
  // try again later (no match controller yet, or no free slot).
  bool TrySpawnPlayer(net::ClientId clientId);

  // A member whose host closed the room: leaves it and returns to the main menu (started, not
  // awaited). During a room operation it only fails that operation; on the host, or while a
  // close runs, it does nothing.
  void HandleHostClosedRoom();

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  // An operation started and not finished yet.
  template <class T>
  static bool Running(const engine::Task<T>& task) {
    return task.IsValid() && !task.IsCompleted();
  }
  using Acquire = std::function<engine::Task<std::shared_ptr<sessions::Room>>()>;
  engine::Task<std::shared_ptr<sessions::Room>> RunSessionOperation(Acquire acquire, bool publishWhenHostReady,
                                                                    bool retryQuickPlay);
  engine::Task<std::shared_ptr<sessions::Room>> RunSessionOperationCore(Acquire acquire, bool publishWhenHostReady,
                                                                        bool retryQuickPlay);
  engine::Task<std::shared_ptr<sessions::Room>> CreateRoomStepAsync(std::string name, std::int32_t capacity,
                                                                    bool isPrivate,
                                                                    std::optional<std::string> password);
  engine::Task<std::shared_ptr<sessions::Room>> JoinRoomStepAsync(std::string code,
                                                                  std::optional<std::string> password);
  engine::Task<std::shared_ptr<sessions::Room>> QuickPlayStepAsync();
  engine::Task<void> RunAttemptAsync(const Acquire& acquire, bool publishWhenHostReady);
  void ThrowIfCancelled() const;
  bool IsRetryableRoomFailure(const std::exception_ptr& error) const;
  void RememberFailedQuickPlayRoom();
  engine::Task<void> WaitForNetworkShutdownAsync();
  void ValidateNetworkConfiguration();
  void RegisterNetworkCallbacks();
  void UnregisterNetworkCallbacks();
  void UnregisterSceneCallbacks();
  void OnTransportFailure(const std::string& reason);
  bool CanChangeLock() const;
  // The clients connected now become the only ones that may stay while locked.
  void SnapshotMatchClients();
  engine::Task<bool> LockCoreAsync();
  // After a lock whose save failed: the room is still listed as open while the host turns every
  // newcomer away, so while the host stays in it and nothing else changes the room, hiding and
  // locking it at the service is tried again a few times.
  engine::Task<void> RetryHidingLockedRoomAsync(std::shared_ptr<sessions::Room> room);
  engine::Task<bool> UnlockCoreAsync();
  engine::Task<void> WaitForGameAsync();
  // This device stands in "Game" with its own spawned player in a slot (the host also after its
  // own load of the scene).
  bool IsLocalPlayerReady();
  // Host, room locked: disconnects a client that was not in the room at the lock; true when so.
  bool RejectLateClient(net::ClientId clientId);
  engine::Task<void> OpenCreatedRoomAsync(bool makePublic);
  engine::Task<void> CloseSessionCoreAsync(bool returnToMenu);
  engine::Task<void> LeaveSessionCoreAsync();
  void ClearRoomState();
  // Host: `clientId` waits for a player object (unless turned away, or while leaving).
  void QueueSpawn(net::ClientId clientId);
  void HandleClientConnected(net::ClientId clientId);
  void HandleSynchronizeComplete(net::ClientId clientId);
  void HandleNetworkSceneLoadComplete(net::ClientId clientId, std::string scene, net::LoadMode mode);
  void HandleClientDisconnected(net::ClientId clientId);
  void SpawnPendingPlayers();
  // The host's own player object could not be made: the host leaves, which ends the room.
  void HandleFatalHostSpawnError();
  engine::Task<void> LeaveAndLogAsync();
  engine::Task<void> StartUpAsync();
  // One run of the start-up chain; only InitializeAsync starts it.
  engine::Task<void> InitializeSessionServicesAsync();

  bool initialized_ = false;
  engine::Task<void> m_InitializationTask;
  std::string initializationStatus_;
  bool initializing_ = false;
  std::string sessionStatus_;
  bool sessionStatusInProgress_ = false;

  engine::Task<std::shared_ptr<sessions::Room>> sessionOperation_;
  engine::Task<void> leaveOperation_;
  engine::Task<bool> lockOperation_;
  engine::Task<bool> unlockOperation_;
  engine::Task<void> hideRetry_;
  bool hideSaveRunning_ = false;
  // The room's private flag before a retry hid it; the unlock puts it back.
  std::optional<bool> privateBeforeHiding_;
  bool cancelSessionOperation_ = false;
  bool joinConnectionLost_ = false;
  bool destroyed_ = false;
  std::vector<std::string> failedQuickPlayRooms_;
  std::optional<std::string> lastJoinError_;
  std::shared_ptr<sessions::Room> currentSession_;
  net::NetCore* callbacksCore_ = nullptr;
  net::SceneSync* callbacksScene_ = nullptr;
  // Host: its own load of "Game" has completed in this attempt.
  bool hostGameSceneLoaded_ = false;
  // The close routine runs: nothing is queued or spawned, and a lost host is not handled again.
  bool leaving_ = false;
  // Host: connected clients still without a player object, in connection order.
  std::deque<net::ClientId> pendingSpawns_;

  bool isHost_ = false;
  bool inRoom_ = false;
  bool matchLocked_ = false;
  // The clients connected when the room was locked: only they may stay.
  std::vector<net::ClientId> matchClients_;
  std::string sessionCode_;
  std::int32_t maxPlayers_ = 0;
};

}  // namespace hummbox::multiplayer
