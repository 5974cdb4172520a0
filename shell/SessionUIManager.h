// SessionUIManager: the main menu's room panel — quick play, create a private room, join a room
// by its code, the capacity and code fields, a one-line status and the microphone pop-up.
//
// A press goes through one gate, in order: nothing else pending, the room controller idle and not
// in a room, a ticket in the profile (else the tickets panel opens), microphone access (else the
// pop-up asks and the press waits for the answer), and for quick play and room creation a
// coin-flip interstitial; then it asks the room controller to match, create or join. While a step
// runs the room controls are locked. The status line shows the panel's own texts, the room
// controller's room status (this panel is its only listener) and, during a press, the start-up
// chain's status. Every way out of a press unlocks the controls.
//
// Needs: platform/engine (Component, Task, Random, Time), platform/ui (Button, InputField,
// Label), multiplayer (SessionManager, MicrophonePermissionManager), profile
// (PlayerDataManager), services (AdsManager, AnalyticsManager), shell (MainMenuManager).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Task.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"

namespace hummbox::sessions {
class Room;
}

namespace hummbox::multiplayer {

class MicrophonePermissionManager;
class SessionManager;

class SessionUIManager : public engine::Component {
 public:
  engine::Handle<ui::Button> m_QuickPlayButton, m_CreateSessionButton, m_JoinSessionButton;
  engine::Handle<ui::InputField> m_MaxPlayersInput;
  engine::Handle<ui::InputField> m_SessionCodeInput;
  engine::Handle<engine::GameObject> m_StatusGameObject;  // shown while there is a text
  engine::Handle<ui::Label> m_StatusText;
  engine::Handle<engine::GameObject> m_MicrophonePermissionPopup;
  engine::Handle<ui::Button> m_EnableMicrophoneButton;  // the pop-up's button that asks for access
  std::string m_SessionName = "Hummbox Room";           // name of every room the create button makes
  std::int32_t m_DefaultMaxPlayers = 4;                 // initial text of the capacity field
  std::int32_t m_MinPlayers = 2;
  std::int32_t m_MaxPlayersAllowed = 4;
  float m_ErrorDisplayDuration = 4;       // seconds a transient text stays (at least 0.1)
  float m_LeavingRoomStatusDuration = 3;  // seconds "Leaving room..." stays (at least 0.1)

  // Hides the pop-up and unlocks the room controls (the designer's close). A press waiting for
  // the microphone then ends as refused, unless the system dialog is up: its answer decides.
  void HideMicrophonePermissionPopup();

  bool IsBusy() const { return m_IsBusy; }
  bool IsRoomActionPending() const { return m_RoomActionPending; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  using Step = engine::Task<void> (SessionUIManager::*)();

  void OnQuickPlayClicked();
  void OnCreateSessionClicked();
  void OnJoinSessionClicked();
  engine::Task<void> RunRoomButtonAsync(Step action, bool allowAd);
  using RoomOperation = std::function<engine::Task<std::shared_ptr<sessions::Room>>()>;
  using ReachedText = std::function<std::string(const sessions::Room&)>;
  // One room operation under the busy flag: its working text, then the room reached (logged) or
  // the failure's text — the room controller's, else `failed` (for a thrown failure its own
  // message when `showThrownMessage`).
  engine::Task<void> AwaitRoomOperation(RoomOperation start, std::string working, std::string failed,
                                        bool showThrownMessage, ReachedText reached);
  // The operation, and the room it reached logged on `device`. Static, so it runs to its end
  // though the panel goes with the menu as the room's scene loads.
  static engine::Task<std::shared_ptr<sessions::Room>> ReachRoomAsync(engine::Device& device, RoomOperation start,
                                                                      ReachedText reached);
  // The room controller, or none (logged and shown).
  SessionManager* RoomController();
  engine::Task<void> ExecuteQuickPlay();
  engine::Task<void> ExecuteCreateSession();
  engine::Task<void> ExecuteJoinSession();
  bool TryGetMaxPlayers(std::int32_t& maxPlayers);
  bool CheckTickets() const;
  std::string GetSessionError(const std::string& fallback) const;
  void SetBusy(bool busy);
  // The status line with `message`, for a press that waits on the start-up chain its text
  // instead (or, once the chain has failed, the chain's text for the press's failure).
  void SetStatus(const std::string& message, bool persistent);
  // The status line with `message` as it is; a non-persistent text hides after a while.
  void ShowStatus(const std::string& message, bool persistent);
  void HandleSessionStatus(const std::string& message, bool inProgress);
  void HandleInitializationStatus(const std::string& message, bool inProgress);
  void SubscribeToSessionManager();
  void UnsubscribeFromSessionManager();
  void RegisterButtonEvents();
  void UnregisterButtonEvents();
  void InitializeUI();
  static void LogRoomReached(engine::Device& device, const std::string& what, const sessions::Room& room);
  // True once the panel is destroyed (asked with the token taken before an await). Static, so
  // that nothing of a freed panel is read before its token says it lives.
  static bool IsGone(const std::weak_ptr<engine::LifeToken>& life, const SessionUIManager* panel) {
    return life.expired() || panel->m_Destroyed;
  }

  // The microphone pop-up.
  // The microphone service, or none (logged, and the pop-up shown).
  MicrophonePermissionManager* Microphone();
  engine::Task<bool> EnsureMicrophoneAccess();
  void ShowMicrophonePermissionPopup();
  // Hides the pop-up and unlocks the controls without ending a wait (the grant paths).
  void HidePopup();
  void OnEnableMicrophoneClicked();
  void CompleteMicrophonePermissionRequest(bool granted);
  void OnCapacityTyped(const std::string& text);

  engine::Handle<SessionManager> m_SubscribedSessionManager;
  std::string m_OperationStatus;
  bool m_UIStarted = false;
  bool m_InitializationFailed = false;
  bool m_IsBusy = false;
  bool m_RoomActionPending = false;
  std::optional<engine::TaskCompletionSource<bool>> m_AdCompletion;
  double m_StatusHideAt = -1;  // unscaled seconds; -1: never
  std::optional<engine::TaskCompletionSource<bool>> m_MicrophonePermissionResultSource;
  bool m_MicrophoneRequestInProgress = false;
  // The open microphone wait was ended by the player closing the pop-up: it stays closed.
  bool m_MicrophonePopupClosed = false;
  bool m_Destroyed = false;
};

}  // namespace hummbox::multiplayer
