/*
 * Draws the match screen from the state of the match, recording and voting managers and turns
 * button taps into calls on them. State events lead to RefreshAll, which hides the state-dependent
 * widgets and shows again what the current state needs, so no transition has to undo the one
 * before. Update only polls what changes between events: timers, the countdown digit and the lobby
 * counters. OnEnable stores an undo for each subscription and OnDisable runs them, while button
 * bindings last from Awake to OnDestroy. Widget handles may be unset; the small helpers skip
 * those.
 */
#include "match/ImitorUIManager.h"

#include <algorithm>
#include <cmath>

#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorFinalScoreUI.h"
#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorRecordingManager.h"
#include "match/ImitorVotingManager.h"
#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "profile/PlayerDataManager.h"
#include "services/AnalyticsManager.h"

namespace hummbox::match {

using engine::text::Format;
using engine::text::FormatFixed;
using S = ImitorGameState;

namespace {

// For component handles: switches the whole object that carries the component, not the component
// alone.
template <class T>
void Show(const engine::Handle<T>& h, bool on) {
  if (T* t = h.Get()) t->gameObject().SetActive(on);
}
// Plain overload for scene objects, preferred over the template when the handle already refers to
// a GameObject.
void Show(const engine::Handle<engine::GameObject>& h, bool on) {
  if (engine::GameObject* g = h.Get()) g->SetActive(on);
}
void SetText(const engine::Handle<ui::Label>& label, std::string_view text) {
  if (ui::Label* l = label.Get()) l->SetText(text);
}
void SetInteractable(const engine::Handle<ui::Button>& button, bool on) {
  if (ui::Button* b = button.Get()) b->SetInteractable(on);
}
// One binding of this handler, whatever was bound before.
void BindOnce(const engine::Handle<ui::Button>& button, ImitorUIManager* hud, void (ImitorUIManager::*handler)()) {
  if (ui::Button* b = button.Get()) {
    // Removing first makes a repeated bind harmless: one tap still runs the handler once. Other
    // listeners on the button stay.
    b->onClick.RemoveListener(hud, handler);
    b->onClick.AddListener(hud, handler);
  }
}
// The only binding of the button.
void BindAlone(const engine::Handle<ui::Button>& button, ImitorUIManager* hud, void (ImitorUIManager::*handler)()) {
  if (ui::Button* b = button.Get()) {
    // Also drops whatever the scene itself bound to the button, unlike the other two helpers.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(hud, handler);
  }
}
// Added to what the scene binds.
void BindAlso(const engine::Handle<ui::Button>& button, ImitorUIManager* hud, void (ImitorUIManager::*handler)()) {
  if (ui::Button* b = button.Get()) b->onClick.AddListener(hud, handler);
}

}  // namespace

// Spreads 3, 2, 1 evenly over a countdown of whatever length. With 5 s, 4 s left gives ceil(2.4) =
// 3, 2.5 s gives ceil(1.5) = 2 and 1 s gives ceil(0.6) = 1. At 0 s left the lower clamp still
// holds 1. A duration that is zero, negative or not a number gives 0, which UpdateRecordingFrame
// shows as blank.
int ImitorUIManager::CountdownDigit(float remaining, float duration) {
  if (!(duration > 0)) return 0;
  float f = std::clamp(remaining / duration, 0.0f, 1.0f);
  return std::clamp(static_cast<int>(std::ceil(3.0f * f)), 1, 3);
}

// Notices ------------------------------------------------------------------------------------

void ImitorUIManager::ShowRestartingStatus() {
  // These notices share one label with ShowFinalPanel, so a later refresh in FinalScore can
  // overwrite them, and entering the lobby clears them.
  SetText(m_FinalScorePanelStatusText, kRestartingText);
}
void ImitorUIManager::ShowReturningToMainMenuStatus() {
  SetText(m_FinalScorePanelStatusText, kReturningText);
}
void ImitorUIManager::ShowNotEnoughTicketsStatus() {
  SetText(m_FinalScorePanelStatusText, kNotEnoughTicketsText);
}
void ImitorUIManager::ClearFinalScoreStatus() {
  SetText(m_FinalScorePanelStatusText, "");
}

void ImitorUIManager::HideButton(ui::Button* button) {
  if (button) button->gameObject().SetActive(false);
}

void ImitorUIManager::ShowNoTicketsPopup(std::string_view message) {
  // The message is written even if the popup is unset, so noTicketsMessage can return it in that
  // case too.
  SetText(m_NoticketPopupDescription, message);
  engine::GameObject* popup = m_NoTicketsPopup.Get();
  if (!popup) return device().log().Error(std::string(kLogTag) + "Assign the No Tickets Popup in the Inspector.");
  popup->SetActive(true);
  // Moves the popup behind its siblings in order, so that it is drawn over them.
  popup->SetAsLastSibling();
}

bool ImitorUIManager::noTicketsPopupShown() const {
  engine::GameObject* popup = m_NoTicketsPopup.Get();
  // Reads the popup's own flag; a hidden parent does not make this false.
  return popup && popup->activeSelf();
}
std::string ImitorUIManager::noTicketsMessage() const {
  ui::Label* l = m_NoticketPopupDescription.Get();
  return l ? l->text() : std::string();
}
std::string ImitorUIManager::statusText() const {
  ui::Label* l = m_FinalScorePanelStatusText.Get();
  return l ? l->text() : std::string();
}

// Lifecycle ----------------------------------------------------------------------------------

void ImitorUIManager::Awake() {
  // Handlers are attached before the first hide. The widgets then stay hidden until Start draws
  // the real state.
  BindButtons();
  HideAll();
}

void ImitorUIManager::OnEnable() {
  // Takes and ignores whatever arguments an event carries, so one handler fits events of different
  // types.
  auto refresh = [this](auto...) { RefreshAll(); };
  auto add = [this](auto& handle, auto& event, auto handler) {
    auto id = event.Subscribe(std::move(handler));
    // The event is a member of its publisher, so the captured reference is valid only while the
    // publisher lives. The handle is checked first because the publisher may be destroyed before
    // this HUD is disabled.
    unsubscribe_.push_back([handle, &event, id] {
      if (handle) event.Unsubscribe(id);
    });
  };
  if (ImitorGameManager* gm = gameManager.Get()) {
    engine::Handle<ImitorGameManager> h(gm);
    add(h, gm->StateChanged, refresh);
    add(h, gm->RoundChanged, [this](std::int32_t) {
      // A new round opens the vote buttons again; ShowVotingView later sets them by what the local
      // player may do.
      SetVoteButtonsInteractable(true);
      RefreshAll();
    });
    add(h, gm->SoundThemeChanged, [this](std::int32_t) { RefreshThemeSelector(); });
  }
  if (ImitorRecordingManager* rm = recordingManager.Get()) {
    engine::Handle<ImitorRecordingManager> h(rm);
    add(h, rm->StateChanged, refresh);
  }
  if (ImitorVotingManager* vm = votingManager.Get()) {
    engine::Handle<ImitorVotingManager> h(vm);
    add(h, vm->StateChanged, refresh);
    add(h, vm->CurrentRecordingChanged, [this](std::int32_t) {
      SetVoteButtonsInteractable(true);
      Show(audioVisualizerFrame, false);
      Show(referenceVisualizer, false);
      Show(recordingVisualizer, false);
      RefreshAll();
    });
    // The waveform appears on this event and not on the PlayingRecording state, for which
    // ShowVotingView leaves the visualizers hidden.
    add(h, vm->RecordingPlaybackStarted, [this] { ShowPlaybackView(); });
  }
  if (profile::PlayerDataManager* pd = profile::PlayerDataManager::Instance()) {
    engine::Handle<profile::PlayerDataManager> h(pd);
    // Each event carries only its own new balance, so the other one is read from the publisher,
    // which is alive while it raises the event.
    add(h, pd->TicketsChanged, [this, h](std::int32_t tickets) { ShowBalances(tickets, h->PlayerCoins()); });
    add(h, pd->CoinsChanged, [this, h](std::int32_t coins) { ShowBalances(h->PlayerTickets(), coins); });
  }
  if (net::NetCore* net = net::NetCore::Instance()) {
    // The networking layer is a service of the device: look it up again when undoing.
    engine::Device* d = &device();
    auto undo = [d](engine::SubscriptionId id, bool connected) {
      if (net::NetCore* n = d->FindService<net::NetCore>())
        (connected ? n->ClientConnected : n->ClientDisconnected).Unsubscribe(id);
    };
    auto c = net->ClientConnected.Subscribe([this](net::ClientId) { RefreshLobbyWidgets(true); });
    // A disconnect refreshes the counters and buttons but leaves the theme selector as it is.
    auto x = net->ClientDisconnected.Subscribe([this](net::ClientId) { RefreshLobbyWidgets(false); });
    unsubscribe_.push_back([undo, c] { undo(c, true); });
    unsubscribe_.push_back([undo, x] { undo(x, false); });
  }
}

void ImitorUIManager::OnDisable() {
  for (auto& undo : unsubscribe_) undo();
  // Cleared after running, so that enabling again starts with an empty list and no undo runs
  // twice.
  unsubscribe_.clear();
}

void ImitorUIManager::Start() {
  // The subscriptions report only later changes, so the current state and balances are read once
  // here.
  RefreshAll();
  if (profile::PlayerDataManager* pd = profile::PlayerDataManager::Instance())
    ShowBalances(pd->PlayerTickets(), pd->PlayerCoins());
}

void ImitorUIManager::OnDestroy() {
  // Stops a pending restart delay, so it does not fire after the HUD is gone.
  restartDelay_.Stop();
  UnbindButtons();
}

void ImitorUIManager::BindButtons() {
  BindOnce(startGameButton, this, &ImitorUIManager::OnStartGameClicked);
  BindOnce(sharePartyButton, this, &ImitorUIManager::OnSharePartyClicked);
  BindOnce(previousSoundThemeButton, this, &ImitorUIManager::OnPreviousSoundThemeClicked);
  BindOnce(nextSoundThemeButton, this, &ImitorUIManager::OnNextSoundThemeClicked);
  BindOnce(likeButton, this, &ImitorUIManager::OnLikeClicked);
  BindOnce(dislikeButton, this, &ImitorUIManager::OnDislikeClicked);
  BindOnce(finalScoreRestartButton, this, &ImitorUIManager::OnRestartClicked);
  // Both exit buttons and the in-game one lead to OnExitClicked, which only opens the
  // confirmation.
  BindAlone(leavePartyButton, this, &ImitorUIManager::OnExitClicked);
  BindAlone(finalScoreExitButton, this, &ImitorUIManager::OnExitClicked);
  BindAlso(m_GameUIExitButton, this, &ImitorUIManager::OnExitClicked);
  BindAlso(m_SureExit, this, &ImitorUIManager::OnSureExitClicked);
  BindAlso(m_NotSureExit, this, &ImitorUIManager::OnNotSureExitClicked);
  BindAlso(m_SettingsButton, this, &ImitorUIManager::OnSettingsClicked);
  BindAlso(m_SettingsCloseButton, this, &ImitorUIManager::OnSettingsCloseClicked);
}

void ImitorUIManager::UnbindButtons() {
  auto unbind = [this](const engine::Handle<ui::Button>& button, void (ImitorUIManager::*handler)()) {
    if (ui::Button* b = button.Get()) b->onClick.RemoveListener(this, handler);
  };
  unbind(startGameButton, &ImitorUIManager::OnStartGameClicked);
  unbind(sharePartyButton, &ImitorUIManager::OnSharePartyClicked);
  unbind(previousSoundThemeButton, &ImitorUIManager::OnPreviousSoundThemeClicked);
  unbind(nextSoundThemeButton, &ImitorUIManager::OnNextSoundThemeClicked);
  unbind(likeButton, &ImitorUIManager::OnLikeClicked);
  unbind(dislikeButton, &ImitorUIManager::OnDislikeClicked);
  unbind(finalScoreRestartButton, &ImitorUIManager::OnRestartClicked);
  // These two were bound with BindAlone, which had already emptied their lists, so the whole list
  // is cleared here as well.
  if (ui::Button* b = leavePartyButton.Get()) b->onClick.RemoveAllListeners();
  if (ui::Button* b = finalScoreExitButton.Get()) b->onClick.RemoveAllListeners();
}

bool ImitorUIManager::IsHostDevice() const {
  net::NetCore* net = net::NetCore::Instance();
  // Without a networking layer this device does not count as host, so the host-only controls stay
  // hidden.
  return net && net->IsHost();
}

// Full refresh -------------------------------------------------------------------------------

void ImitorUIManager::HideAll() {
  // The settings panel, the exit confirmation and the no-tickets popup are left out on purpose of
  // state: a refresh in the middle of a match does not close them.
  Show(lobbyUI, false);
  Show(soundThemeSelectionUI, false);
  Show(sharePartyButton, false);
  Show(leavePartyButton, false);
  Show(gameUI, false);
  Show(votingAction, false);
  Show(audioVisualizerFrame, false);
  Show(referenceVisualizer, false);
  Show(recordingVisualizer, false);
  SetText(countdownText, "");
  Show(countdownText, false);
  SetText(goText, "");
  Show(goText, false);
  ClearTimer();
  Show(finalScoreUI, false);
}

void ImitorUIManager::RefreshAll() {
  // Runs before the manager check, so without a match manager the screen ends up hidden and not
  // stale.
  HideAll();
  ImitorGameManager* gm = gameManager.Get();
  if (!gm) return;
  S state = gm->CurrentState();
  // The board credits the local score once a match: a state of a new match allows the next credit.
  if (state != S::FinalScore)
    if (ImitorFinalScoreUI* board = finalScoreUI.Get()) board->ArmScoreCredit();
  switch (state) {
    case S::Lobby:
      Show(lobbyUI, true);
      // Removes a notice left from the previous match's final panel.
      SetText(m_FinalScorePanelStatusText, "");
      RefreshLobbyWidgets(true);
      return;
    case S::RoundStart:
      ShowRoundLines("Get Ready!");
      return;
    case S::PlaySound:
      ShowRoundLines("Listen!");
      Show(audioVisualizerFrame, true);
      Show(referenceVisualizer, true);
      Show(recordingVisualizer, false);
      // While the reference sound plays, its own waveform carries the progress mark;
      // ShowRecordingView turns that off for the take.
      if (ImitorAudioVisualizer* v = referenceVisualizer.Get()) v->SetProgressVisible(true);
      return;
    case S::Recording:
      Show(gameUI, true);
      ShowRecordingView();
      return;
    case S::Voting:
      Show(gameUI, true);
      ShowVotingView();
      return;
    case S::RoundScore:
      ShowRoundLines("Round Complete");
      return;
    case S::FinalScore:
      ShowFinalPanel();
      return;
    default:
      return;
  }
}

void ImitorUIManager::ShowRoundLines(std::string_view state) {
  // Shared by the states that show just a caption and the round number; their timer is filled by
  // Update on the next frame.
  Show(gameUI, true);
  SetText(stateText, state);
  if (ImitorGameManager* gm = gameManager.Get()) SetText(playerText, Format("Round {0}", gm->CurrentRound()));
}

// Lobby --------------------------------------------------------------------------------------

void ImitorUIManager::RefreshLobbyWidgets(bool withThemeSelector) {
  RefreshPlayerCounterAndStatus();
  RefreshStartButton();
  ImitorGameManager* gm = gameManager.Get();
  // Connect and disconnect events can arrive in the middle of a match, so sharing and leaving are
  // tied to the lobby state here and not to the caller.
  bool lobby = gm && gm->CurrentState() == S::Lobby;
  multiplayer::SessionManager* room = multiplayer::SessionManager::Instance();
  // Sharing needs a room code.
  bool canShare = IsHostDevice() && lobby && room && !engine::text::IsBlank(room->SessionCode());
  Show(sharePartyButton, canShare);
  SetInteractable(sharePartyButton, canShare);
  Show(leavePartyButton, lobby);
  SetInteractable(leavePartyButton, lobby);
  if (withThemeSelector) RefreshThemeSelector();
}

void ImitorUIManager::RefreshPlayerCounterAndStatus() {
  ImitorGameManager* gm = gameManager.Get();
  if (!gm) return;
  std::int32_t count = gm->PlayerCount();
  multiplayer::SessionManager* room = multiplayer::SessionManager::Instance();
  // Without a session the capacity is 0, which means unknown: three players then read "Players:
  // 3", and with a capacity of 8 "Players: 3/8".
  std::int32_t capacity = room ? room->MaxPlayers() : 0;
  SetText(playersNumberText,
          capacity <= 0 ? Format("Players: {0}", count) : Format("Players: {0}/{1}", count, capacity));
  // The counter is updated in whatever state the match is in, the status line only in the lobby.
  if (gm->CurrentState() != S::Lobby) return;
  std::string_view status = "Waiting for players...";
  if (capacity > 0 && count >= capacity)
    status = IsHostDevice() ? "Room full. Press Start Game when ready." : "Room full. Waiting for the host to start...";
  SetText(m_LobbyStatusText, status);
}

void ImitorUIManager::RefreshStartButton() {
  ImitorGameManager* gm = gameManager.Get();
  if (!gm) return Show(startGameButton, false);
  bool host = IsHostDevice();
  Show(startGameButton, host);
  // The host sees the button even while starting is not allowed; it is then greyed out until the
  // match manager permits it.
  if (host) SetInteractable(startGameButton, gm->CanLocalPlayerStartGame());
}

void ImitorUIManager::RefreshThemeSelector() {
  ImitorGameManager* gm = gameManager.Get();
  // The null check comes before the state is read, and the early return below makes the later uses
  // of gm valid.
  bool shown = IsHostDevice() && gm && gm->CurrentState() == S::Lobby;
  Show(soundThemeSelectionUI, shown);
  if (!shown) return;
  services::SoundCategory category = gm->SelectedSoundCategory();
  SetText(soundThemeNameText, category == services::SoundCategory::none
                                  ? std::string("NONE")
                                  : engine::text::ToUpperAscii(ToString(category)));
  // With a single theme there is nothing to step to, so the arrows are disabled even when changing
  // is allowed.
  bool arrows = gm->CanChangeSoundTheme() && gm->SoundThemeCount() > 1;
  SetInteractable(previousSoundThemeButton, arrows);
  SetInteractable(nextSoundThemeButton, arrows);
}

// Recording ----------------------------------------------------------------------------------

void ImitorUIManager::ShowRecordingView() {
  ImitorRecordingManager* rm = recordingManager.Get();
  ImitorGameManager* gm = gameManager.Get();
  if (!rm || !gm) return;
  ImitorRecordingState rs = rm->CurrentState();
  Show(audioVisualizerFrame, true);
  Show(referenceVisualizer, true);
  Show(recordingVisualizer, false);
  // During the take the progress mark moves to the recording waveform, so the reference hides its
  // own.
  if (ImitorAudioVisualizer* v = referenceVisualizer.Get())
    v->SetProgressVisible(rs != ImitorRecordingState::Recording);
  if (ImitorAudioVisualizer* v = recordingVisualizer.Get()) v->SetProgressVisible(true);
  Show(countdownText, false);
  Show(goText, false);
  ImitorPlayer* local = gm->GetLocalPlayer();
  // PlayerIndex starts at 0, so index 0 is shown as Player 1.
  SetText(playerText, local ? Format("You - Player {0}", local->PlayerIndex() + 1) : std::string("Your Turn"));
  switch (rs) {
    case ImitorRecordingState::Waiting:
      SetText(stateText, "Get Ready...");
      break;
    case ImitorRecordingState::Countdown:
      Show(countdownText, true);
      Show(goText, false);
      SetText(stateText, "Get Ready!");
      break;
    case ImitorRecordingState::Recording:
      Show(recordingVisualizer, true);
      Show(goText, true);
      SetText(goText, "GO!");
      SetText(stateText, "Recording...");
      break;
    case ImitorRecordingState::Complete:
      Show(recordingVisualizer, false);
      Show(countdownText, false);
      Show(goText, false);
      SetText(stateText, "Waiting for other players...");
      break;
  }
  // Fills the timer or digit in this frame; otherwise the text would stay blank until the next
  // Update.
  UpdateRecordingFrame();
}

void ImitorUIManager::UpdateRecordingFrame() {
  ImitorRecordingManager* rm = recordingManager.Get();
  if (!rm) return;
  switch (rm->CurrentState()) {
    case ImitorRecordingState::Recording:
      // The timer object was hidden by the last full refresh, so ShowTimer has to switch it on as
      // well as write the text.
      ShowTimer(std::max(0.0f, rm->RecordingDuration() - rm->RecordingElapsed()));
      break;
    case ImitorRecordingState::Countdown: {
      // The digit depends on the share of the countdown left, so both values are needed and not
      // just the seconds.
      int digit = CountdownDigit(rm->CountdownRemaining(), rm->CountdownDuration());
      SetText(countdownText, digit == 0 ? std::string() : std::to_string(digit));
      break;
    }
    default:
      SetText(countdownText, "");
      SetText(timeText, "");
      break;
  }
}

// Voting -------------------------------------------------------------------------------------

void ImitorUIManager::ShowVotingView() {
  ImitorVotingManager* vm = votingManager.Get();
  ImitorGameManager* gm = gameManager.Get();
  if (!vm || !gm) return;
  ImitorVotingState vs = vm->CurrentState();
  std::int32_t performer = vm->CurrentRecordingIndex();
  // The take's waveform stays up while votes are open. During playback ShowPlaybackView shows it
  // instead, once the sound has really begun.
  if (vs == ImitorVotingState::Voting) {
    Show(audioVisualizerFrame, true);
    Show(referenceVisualizer, false);
    Show(recordingVisualizer, true);
    if (ImitorAudioVisualizer* v = recordingVisualizer.Get()) v->SetProgressVisible(true);
  }
  // The index starts at 0: the second take among four players reads "Player 2/4".
  SetText(playerText, Format("Player {0}/{1}", performer + 1, gm->PlayerCount()));
  switch (vs) {
    case ImitorVotingState::Complete:
      Show(votingAction, false);
      Show(audioVisualizerFrame, false);
      Show(referenceVisualizer, false);
      Show(recordingVisualizer, false);
      SetText(stateText, "Waiting for other players...");
      break;
    case ImitorVotingState::Voting: {
      ImitorPlayer* local = gm->GetLocalPlayer();
      // The performer gets a caption in place of the buttons, since nobody is offered a vote on
      // their own take.
      if (local && local->PlayerIndex() == performer) {
        Show(votingAction, false);
        SetText(stateText, "Your Recording");
        break;
      }
      // One answer drives both the buttons and the caption, so they cannot disagree within a
      // refresh.
      bool canVote = vm->CanLocalPlayerVote();
      Show(votingAction, true);
      Show(likeButton, true);
      Show(dislikeButton, true);
      SetVoteButtonsInteractable(canVote);
      SetText(stateText, canVote ? "Vote!" : "Vote Submitted");
      break;
    }
    case ImitorVotingState::PlayingRecording:
      Show(votingAction, false);
      SetText(stateText, "Playing Recording...");
      break;
    case ImitorVotingState::Waiting:
      // Leaves the caption as it was; the vote buttons are already hidden by the full refresh.
      break;
  }
  UpdateVoteTimer();
}

void ImitorUIManager::UpdateVoteTimer() {
  ImitorVotingManager* vm = votingManager.Get();
  // The time left has meaning only while votes are open; in the other voting states the timer is
  // hidden and emptied.
  if (vm && vm->CurrentState() == ImitorVotingState::Voting) return ShowTimer(vm->RemainingTime());
  ClearTimer();
}

void ImitorUIManager::ShowPlaybackView() {
  ImitorGameManager* gm = gameManager.Get();
  // A playback event that arrives outside the Voting state must not bring the waveform up over
  // another screen.
  if (!gm || gm->CurrentState() != S::Voting) return;
  Show(audioVisualizerFrame, true);
  Show(referenceVisualizer, false);
  Show(recordingVisualizer, true);
  if (ImitorAudioVisualizer* v = recordingVisualizer.Get()) v->SetProgressVisible(true);
}

void ImitorUIManager::RefreshVoteButtons() {
  ImitorVotingManager* vm = votingManager.Get();
  // Reads the permission back after a vote was sent, so the buttons close only if the voting
  // manager no longer accepts one. Without that manager they are disabled.
  SetVoteButtonsInteractable(vm && vm->CanLocalPlayerVote());
  // The state line says at once that the vote went, not only at the next refresh.
  ImitorGameManager* gm = gameManager.Get();
  if (vm && gm && gm->CurrentState() == S::Voting && vm->CurrentState() == ImitorVotingState::Voting) ShowVotingView();
}

void ImitorUIManager::SetVoteButtonsInteractable(bool on) {
  SetInteractable(likeButton, on);
  SetInteractable(dislikeButton, on);
}

// Final --------------------------------------------------------------------------------------

void ImitorUIManager::ShowFinalPanel() {
  ImitorFinalScoreUI* board = finalScoreUI.Get();
  if (!board) return;
  board->gameObject().SetActive(true);
  if (ui::Button* restart = finalScoreRestartButton.Get()) {
    bool isHost = IsHostDevice();
    // Starts locked and is opened by the delayed call below, so a tap meant for the previous
    // screen does not restart the match.
    restart->SetInteractable(false);
    SetText(m_FinalScorePanelStatusText, isHost ? "Choose what happens next." : "Waiting for host...");
    restart->gameObject().SetActive(isHost);
    // A fresh delay for every refresh: an earlier one must not open the button sooner.
    restartDelay_.Stop();
    // The delay can outlast the button, so the callback holds a handle and checks it before use.
    engine::Handle<ui::Button> h(restart);
    restartDelay_ = tween::DelayedCall(kRestartDelaySeconds, [h, isHost] {
                      if (h && isHost) h->SetInteractable(true);
                    }).SetLink(*this);
  }
  Show(finalScoreExitButton, true);
  ImitorVotingManager* vm = votingManager.Get();
  ImitorGameManager* gm = gameManager.Get();
  // Without either manager the panel and its buttons still appear, only without refreshed scores.
  if (!vm || !gm) return;
  std::vector<ImitorPlayer*> players = gm->GetPlayers();
  // Puts the rows in player order, so indices 2, 0, 1 become 0, 1, 2. This sorts a local vector
  // and leaves the match manager's own list alone.
  std::stable_sort(players.begin(), players.end(),
                   [](ImitorPlayer* a, ImitorPlayer* b) { return a->PlayerIndex() < b->PlayerIndex(); });
  board->Refresh(vm, players);
}

// Per frame ----------------------------------------------------------------------------------

void ImitorUIManager::Update() {
  ImitorGameManager* gm = gameManager.Get();
  // Match values are polled only once the match object is spawned; before that the screen keeps
  // what the last refresh drew.
  if (!gm || !gm->IsSpawned()) return;
  switch (gm->CurrentState()) {
    case S::Lobby:
      // Polling picks up changes in player count or start permission that arrive without a connect
      // or disconnect event.
      RefreshPlayerCounterAndStatus();
      RefreshStartButton();
      return;
    case S::RoundStart:
    case S::PlaySound:
    case S::RoundScore:
      ShowTimer(gm->RemainingStateTime());
      return;
    case S::Recording:
      UpdateRecordingFrame();
      return;
    case S::Voting:
      UpdateVoteTimer();
      return;
    default:
      return;
  }
}

void ImitorUIManager::ShowTimer(float seconds) {
  Show(timer, true);
  // One decimal place: 12.34 s reads as 12.3.
  SetText(timeText, FormatFixed(seconds, 1));
}

void ImitorUIManager::ClearTimer() {
  Show(timer, false);
  SetText(timeText, "");
}

void ImitorUIManager::ShowBalances(std::int32_t tickets, std::int32_t coins) {
  SetText(m_TicketsText, std::to_string(tickets));
  SetText(m_CoinsText, std::to_string(coins));
}

// Buttons ------------------------------------------------------------------------------------

void ImitorUIManager::OnStartGameClicked() {
  // The host check is repeated here, so the tap does not depend on the button having been hidden
  // in time.
  if (ImitorGameManager* gm = gameManager.Get(); gm && IsHostDevice()) gm->StartGame();
}

void ImitorUIManager::OnSharePartyClicked() {
  if (multiplayer::ShareManager* share = shareManager.Get()) {
    share->SharePartyButton();
    return;
  }
  device().log().Warning(std::string(kLogTag) + "ShareManager is not assigned.");
}

void ImitorUIManager::OnPreviousSoundThemeClicked() {
  // Nothing is redrawn here or in the next handler; the SoundThemeChanged event refreshes the
  // selector.
  if (ImitorGameManager* gm = gameManager.Get()) gm->SelectPreviousSoundTheme();
}
void ImitorUIManager::OnNextSoundThemeClicked() {
  if (ImitorGameManager* gm = gameManager.Get()) gm->SelectNextSoundTheme();
}

void ImitorUIManager::OnLikeClicked() {
  if (ImitorVotingManager* vm = votingManager.Get()) {
    // The vote goes first, because RefreshVoteButtons reads the resulting permission to choose
    // between "Vote!" and "Vote Submitted".
    vm->SubmitVote(true);
    RefreshVoteButtons();
  }
}
void ImitorUIManager::OnDislikeClicked() {
  if (ImitorVotingManager* vm = votingManager.Get()) {
    vm->SubmitVote(false);
    RefreshVoteButtons();
  }
}

void ImitorUIManager::OnRestartClicked() {
  // Also checked against the host, as with starting; the button is hidden from the other players
  // but the handler does not rely on it.
  if (ImitorGameManager* gm = gameManager.Get(); gm && IsHostDevice()) gm->RestartGame();
}

void ImitorUIManager::OnExitClicked() {
  // Only asks; the match is left in OnSureExitClicked once the player confirms.
  Show(m_SureExitPanel, true);
}
void ImitorUIManager::OnNotSureExitClicked() {
  Show(m_SureExitPanel, false);
}

void ImitorUIManager::OnSureExitClicked() {
  ImitorGameManager* gm = gameManager.Get();
  // One exit per scene: further taps while the leave runs would each load the menu again.
  if (!gm || exitConfirmed_) return;
  // Set before the leave begins, so a second tap during it returns early. With no match manager
  // the flag stays clear and a later tap can still exit.
  exitConfirmed_ = true;
  SetInteractable(m_SureExit, false);
  // A failed analytics event must not stop the exit.
  services::AnalyticsManager::TryLog(device(), [] { services::AnalyticsManager::LogExitSession("game_scene"); });
  gm->ExitGame();
}

void ImitorUIManager::OnSettingsClicked() {
  // Lies outside the state-driven widgets, so the panel stays open through refreshes until its
  // close button is tapped.
  Show(m_SettingsPanel, true);
}
void ImitorUIManager::OnSettingsCloseClicked() {
  Show(m_SettingsPanel, false);
}

}  // namespace hummbox::match
