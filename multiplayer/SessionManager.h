// SessionManager: the room controller — creates, joins, matches, locks, unlocks and leaves
// rooms, brings the network up and spawns the players' objects. One long-lived Instance per
// device.
//
// Partial: only what the match calls stands. Lock and unlock answer from the room state held
// here (a device that hosts a room is told so with BeginHostedRoom; unlocking does not yet ask
// the match whether it is back in its lobby), and LeaveSession shuts the networking layer down
// and loads the main menu. Sign-in, the room service, the spawn queue and
// the readiness waits come with the sessions issues, which fill in this same file.
//
// Needs: platform/engine (Component, Task), platform/net (NetCore).
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Task.h"

namespace hummbox::multiplayer {

class SessionManager : public engine::Component {
 public:
  std::string m_GameSceneName = "Game";
  std::string m_MainMenuSceneName = "MainMenu";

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

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  bool busy_ = false;
  bool isHost_ = false;
  bool inRoom_ = false;
  bool matchLocked_ = false;
  std::string sessionCode_;
  std::int32_t maxPlayers_ = 4;
};

}  // namespace hummbox::multiplayer
