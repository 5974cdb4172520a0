// ImitorUIManager: the game HUD of the "Game" scene on every device — the lobby panel (player
// counter, status line, start, share and leave buttons, the host's sound-theme selector), the
// game panel during the rounds (state and player lines, timer, countdown digit and "GO!", the
// reference and recording waveform views, like and dislike buttons), the final panel (the
// board, restart, exit), the exit confirmation, the settings panel, the no-tickets pop-up and the
// ticket and coin balances. It owns no game state: it shows the match controller's, the local
// recorder's, the voting round's and the profile's, and forwards presses to them. Every panel,
// label and button is optional designer data; a missing one switches off only what it shows.
//
// Start, restart and the exit confirmation (one-shot, after the analytics exit event) call the
// controller; the share button hands the room's invite to the share manager.
//
// Needs: match (controller, recorder, voting, board, waveform views), platform/ui, platform/net
// (host flag, connect and disconnect), platform/tween (the restart delay), profile
// (balances), multiplayer/SessionManager (room capacity and code), services/AnalyticsManager (the
// exit event).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "match/ImitorGameState.h"
#include "multiplayer/ShareManager.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace hummbox::match {

class ImitorAudioVisualizer;
class ImitorFinalScoreUI;
class ImitorGameManager;
class ImitorRecordingManager;
class ImitorVotingManager;

class ImitorUIManager : public engine::Component {
 public:
  static constexpr std::string_view kLogTag = "[ImitorUIManager] ";
  static constexpr std::string_view kNoTicketsText =
      "One or more players do not have enough tickets to start. Everyone will return to the main menu.";
  static constexpr std::string_view kRestartingText = "Restarting game...";
  static constexpr std::string_view kReturningText = "Returning to main menu...";
  static constexpr std::string_view kNotEnoughTicketsText = "Not enough tickets. Returning to main menu...";
  static constexpr float kRestartDelaySeconds = 5;

  // Designer-set references, each optional ---------------------------------------------------
  // Managers and balances.
  engine::Handle<ImitorGameManager> gameManager;
  engine::Handle<ImitorRecordingManager> recordingManager;
  engine::Handle<ImitorVotingManager> votingManager;
  engine::Handle<ui::Label> m_TicketsText, m_CoinsText;
  // Lobby.
  engine::Handle<engine::GameObject> lobbyUI;
  engine::Handle<ui::Label> playersNumberText;
  engine::Handle<ui::Button> startGameButton;
  engine::Handle<ui::Button> sharePartyButton, leavePartyButton;
  engine::Handle<multiplayer::ShareManager> shareManager;  // the share button's invite
  engine::Handle<ui::Label> m_LobbyStatusText;
  // Sound theme.
  engine::Handle<engine::GameObject> soundThemeSelectionUI;
  engine::Handle<ui::Label> soundThemeNameText;
  engine::Handle<ui::Button> previousSoundThemeButton, nextSoundThemeButton;
  // Game.
  engine::Handle<engine::GameObject> gameUI;
  engine::Handle<ui::Label> playerText, stateText, timeText;
  engine::Handle<engine::GameObject> timer;
  engine::Handle<ui::Button> m_GameUIExitButton;
  engine::Handle<engine::GameObject> m_SureExitPanel;  // expected by the exit buttons
  engine::Handle<ui::Button> m_SureExit, m_NotSureExit;
  // Waveform.
  engine::Handle<engine::GameObject> audioVisualizerFrame;
  engine::Handle<ImitorAudioVisualizer> referenceVisualizer, recordingVisualizer;
  // Recording.
  engine::Handle<ui::Label> countdownText, goText;
  // Voting.
  engine::Handle<engine::GameObject> votingAction;
  engine::Handle<ui::Button> likeButton, dislikeButton;
  // Final (the board's object is the final panel).
  engine::Handle<ImitorFinalScoreUI> finalScoreUI;
  engine::Handle<ui::Button> finalScoreRestartButton, finalScoreExitButton;
  engine::Handle<ui::Label> m_FinalScorePanelStatusText;
  // Settings.
  engine::Handle<engine::GameObject> m_SettingsPanel;  // expected by the settings buttons
  engine::Handle<ui::Button> m_SettingsButton, m_SettingsCloseButton;
  // No tickets.
  engine::Handle<engine::GameObject> m_NoTicketsPopup;
  engine::Handle<ui::Label> m_NoticketPopupDescription;

  // The countdown digit for `remaining` of `duration` seconds: 3, 2, 1 in equal thirds, 1 at the
  // very end; 0 (an empty label) when the duration is not above 0.
  static int CountdownDigit(float remaining, float duration);

  // Notices from the match controller.
  void ShowRestartingStatus();
  void ShowReturningToMainMenuStatus();
  void ShowNoTicketsPopup(std::string_view message);
  void ShowNotEnoughTicketsStatus();
  void ClearFinalScoreStatus();
  void HideButton(ui::Button* button);

  // Hides every panel, then shows what the match state asks for.
  void RefreshAll();

  // Read back for tests and tools: the pop-up shown, its text, the final-panel status line.
  bool noTicketsPopupShown() const;
  std::string noTicketsMessage() const;
  std::string statusText() const;

 protected:
  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  bool IsHostDevice() const;
  void BindButtons();
  void UnbindButtons();
  void HideAll();
  void RefreshLobbyWidgets(bool withThemeSelector);
  void RefreshPlayerCounterAndStatus();
  void RefreshStartButton();
  void RefreshThemeSelector();
  void ShowRoundLines(std::string_view state);
  void ShowRecordingView();
  void UpdateRecordingFrame();
  void ShowVotingView();
  void UpdateVoteTimer();
  void ShowPlaybackView();
  void RefreshVoteButtons();
  void SetVoteButtonsInteractable(bool on);
  void ShowFinalPanel();
  void ShowTimer(float seconds);
  void ClearTimer();
  void ShowBalances(std::int32_t tickets, std::int32_t coins);

  // Button handlers.
  void OnStartGameClicked();
  void OnSharePartyClicked();
  void OnPreviousSoundThemeClicked();
  void OnNextSoundThemeClicked();
  void OnLikeClicked();
  void OnDislikeClicked();
  void OnRestartClicked();
  void OnExitClicked();
  void OnNotSureExitClicked();
  void OnSureExitClicked();
  void OnSettingsClicked();
  void OnSettingsCloseClicked();

  std::vector<std::function<void()>> unsubscribe_;  // what OnEnable subscribed, undone in OnDisable
  tween::Tween restartDelay_;
  bool exitConfirmed_ = false;
};

}  // namespace hummbox::match
