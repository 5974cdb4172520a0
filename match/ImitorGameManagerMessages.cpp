// The match controller's message handlers and the match start (with its ticket gate), restart
// and exit operations. The room stays locked from the gate until a restart reopens it.
#include <exception>
#include <string>

#include "match/ImitorGameManager.h"
#include "match/ImitorUIManager.h"
#include "match/ImitorVotingManager.h"
#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "profile/PlayerDataManager.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"

namespace hummbox::match {

using engine::text::Format;

namespace {
const std::string kMainMenuSceneName = "MainMenu";
const std::string kExitPlacement = "game_scene";
}  // namespace

// Ticket gate: asking and answering -----------------------------------------------------------

bool ImitorGameManager::BeginTicketValidationServer() {
  // Runs as the middle step of ValidateTicketsAndStartGame, after the room is locked. It freezes
  // the set of clients whose answers count, asks every peer, and returns at once; the answers
  // arrive later through OnReportTicketValidation.
  if (!IsServer() || !core()) return false;
  ticketValidationInProgress = true;
  ticketValidationClients.clear();
  ticketValidationResponses.clear();
  ticketValidationFailed.clear();
  for (net::ClientId id : core()->ConnectedIds()) ticketValidationClients.insert(id);
  // The lobby can shrink while the lock is pending. With a minimum of 3 and 2 connected ids, no
  // request goes out and the flag drops again, so the caller can reopen the room and a later start
  // is not refused.
  if (static_cast<std::int32_t>(ticketValidationClients.size()) < minimumPlayersToStart) {
    ticketValidationInProgress = false;
    return false;
  }
  RequestTicketValidationClientRpc();
  return true;
}

void ImitorGameManager::OnRequestTicketValidation() {
  auto* profile = profile::PlayerDataManager::Instance();
  // A missing profile is reported as having no ticket. An answer is sent either way, because the
  // host's gate waits for one.
  ReportTicketValidationServerRpc(profile != nullptr && profile->HasTicket());
}

void ImitorGameManager::OnReportTicketValidation(bool hasTicket, net::ClientId sender) {
  // Only clients captured when the gate opened may answer; a report from an id outside that set is
  // ignored.
  if (!IsServer() || !ticketValidationClients.count(sender)) return;
  // Sets make repeated answers harmless: a client counts once, and once it has reported no ticket,
  // a later positive answer does not take it out of the failed set.
  ticketValidationResponses.insert(sender);
  if (!hasTicket) {
    ticketValidationFailed.insert(sender);
    device().log().Warning(Format("{0}Client {1} does not have a ticket.", kLogTag, sender));
  }
}

// Runs on a device once the gate has passed. A failed spend is only logged here and nothing is
// reported back, so the host's start sequence goes on regardless.
void ImitorGameManager::OnConsumeGameTicket() {
  auto* profile = profile::PlayerDataManager::Instance();
  if (!profile) {
    device().log().Error(std::string(kLogTag) + "PlayerDataManager.Instance is null while consuming the game ticket.");
    return;
  }
  if (!profile->TrySpendTickets(1)) device().log().Error(std::string(kLogTag) + "Failed to consume the game ticket.");
}

void ImitorGameManager::OnShowNotEnoughTickets() {
  if (auto* hud = FindHud()) hud->ShowNoTicketsPopup(ImitorUIManager::kNoTicketsText);
}

// Match start ------------------------------------------------------------------------------------

bool ImitorGameManager::CanLocalPlayerStartGame() const {
  multiplayer::SessionManager* room = multiplayer::SessionManager::Instance();
  // Side-effect-free counterpart of the checks in StartGame and TryStartGame. Keep the conditions
  // in step, or the answer given here will differ from what a start attempt does.
  return IsSpawned() && IsServer() && CurrentState() == ImitorGameState::Lobby && !IsGameLoopRunning() &&
         !ticketValidationInProgress && !restartInProgress && room && !room->IsSessionBusy() &&
         PlayerCount() >= minimumPlayersToStart;
}

void ImitorGameManager::StartGame() {
  if (!IsSpawned()) {
    device().log().Warning(std::string(kLogTag) + "The networked object is not spawned.");
    return;
  }
  if (!IsServer()) {
    device().log().Warning(std::string(kLogTag) + "Only the host can start the game.");
    return;
  }
  TryStartGame();
}

void ImitorGameManager::TryStartGame() {
  multiplayer::SessionManager* room = multiplayer::SessionManager::Instance();
  // These refusals are silent, while too few players is logged below. Requiring the Lobby state
  // means that after a match only RestartGameCoroutine, which sets that state, makes a new start
  // possible.
  if (restartInProgress || ticketValidationInProgress || !room || room->IsSessionBusy() || !IsServer() ||
      IsGameLoopRunning() || CurrentState() != ImitorGameState::Lobby)
    return;
  if (PlayerCount() < minimumPlayersToStart) {
    device().log().Warning(std::string(kLogTag) + Format("Need at least {0} players. ", minimumPlayersToStart) +
                           Format("Current: {0}", PlayerCount()));
    return;
  }
  StartCoroutine(ValidateTicketsAndStartGame());
}

// Locks the room, collects the ticket answers, spends the tickets and then starts the round loop.
// Each stage can span frames, so spawn state, server role and player count are tested again after
// the waits.
engine::Routine ImitorGameManager::ValidateTicketsAndStartGame() {
  if (!IsServer() || ticketValidationInProgress) co_return;
  // Set before the first wait, so a second start or a restart is turned away while the lock is
  // still pending.
  ticketValidationInProgress = true;
  multiplayer::SessionManager* room = multiplayer::SessionManager::Instance();
  if (!room) {
    ticketValidationInProgress = false;
    device().log().Error(std::string(kLogTag) + "Cannot start without SessionManager.");
    co_return;
  }
  // Polled by hand: a task captured in a wait's condition is not safe under GCC 12's coroutines.
  engine::Task<bool> lock = room->LockSessionForMatchAsync();
  while (!lock.IsCompleted()) co_await engine::WaitForNextFrame();
  // Result is read only after successful completion. A task that failed and a lock that was
  // refused both end here, with the flag cleared so the host can try again.
  if (!lock.IsCompletedSuccessfully() || !lock.Result() || !IsSpawned() || !IsServer()) {
    ticketValidationInProgress = false;
    device().log().Warning(std::string(kLogTag) + "Start cancelled: session lock was not confirmed.");
    co_return;
  }
  if (!BeginTicketValidationServer()) {
    // Too few left right after locking: a locked lobby could never refill, so it is reopened.
    device().log().Warning(std::string(kLogTag) + "Too few players remain to start. Reopening the room.");
    co_await ReopenRoomOrLeave();
    co_return;
  }
  while (IsServer() && !AllTicketAnswersIn()) co_await engine::WaitForNextFrame();
  // The count is taken again because a player may leave after answering. With a minimum of 2, two
  // good answers and one departure leave 1 player, which cancels the start just like a missing
  // ticket.
  if (!ticketValidationFailed.empty() || PlayerCount() < minimumPlayersToStart) {
    device().log().Warning(std::string(kLogTag) + "Game start cancelled. One or more players do not have a ticket.");
    ShowNotEnoughTicketsClientRpc();
    // A negative duration counts as zero, and real time keeps the wait independent of the time
    // scale.
    co_await engine::WaitForSecondsRealtime(noTicketsPopupDuration > 0 ? noTicketsPopupDuration : 0);
    ExitGame();  // the gate stays marked as running: the scene is being left
    co_return;
  }
  // Sent only after every check has passed, so a cancelled start costs nobody a ticket.
  ConsumeGameTicketClientRpc();
  co_await engine::WaitForNextFrame();
  ticketValidationInProgress = false;
  networkRound = 0;
  // Must be true before the loop starts: GameLoop reads it after each round and ends early when it
  // is false.
  networkGameStarted = true;
  if (ImitorVotingManager* votes = votingManager.Get()) votes->ResetMatchScores();
  // Sounds drawn in an earlier match become available again. Within a match the set keeps growing,
  // so no index is picked twice.
  usedSoundIndices.clear();
  StartGameLoopServer();
}

// Rounds: built in ImitorGameManagerRounds.cpp.

// Restart ------------------------------------------------------------------------------------------

void ImitorGameManager::OnShowRestarting() {
  if (auto* hud = FindHud()) hud->ShowRestartingStatus();
}

void ImitorGameManager::OnResetGame() {
  OnClearRound();
}

void ImitorGameManager::RestartGame() {
  if (!IsSpawned()) return;
  if (IsServer())
    RestartGameServer();
  else
    RequestRestartServerRpc();
}

void ImitorGameManager::OnRequestRestart(net::ClientId sender) {
  // The sender id comes from the connection; only the host's own client may restart.
  if (!IsServer() || sender != net::kHostClientId) return;
  RestartGameServer();
}

void ImitorGameManager::RestartGameServer() {
  multiplayer::SessionManager* room = multiplayer::SessionManager::Instance();
  // Restart and ticket gate exclude each other because both change the room's lock and the match
  // state across several frames.
  if (restartInProgress || !room || room->IsSessionBusy() || ticketValidationInProgress || !IsServer()) return;
  restartInProgress = true;
  StartCoroutine(RestartGameCoroutine());
}

engine::Routine ImitorGameManager::RestartGameCoroutine() {
  // Cleared however the routine ends, a stop or the object's end included.
  struct ClearOnExit {
    bool& flag;
    ~ClearOnExit() { flag = false; }
  } clear{restartInProgress};
  ShowRestartingClientRpc();
  co_await engine::WaitForSecondsRealtime(1);
  // The object may have despawned or lost the server role during the one-second wait.
  if (!IsSpawned() || !IsServer()) co_return;
  // The loop has to stop before the reset below; otherwise its pending round would resume and
  // write its own state over the cleared values.
  if (gameLoopCoroutine != 0) {
    StopCoroutine(gameLoopCoroutine);
    gameLoopCoroutine = 0;
  }
  recordingCompletedClients.clear();
  if (ImitorVotingManager* votes = votingManager.Get()) {
    votes->ResetRecordingUploads();
    votes->ResetMatchScores();
  }
  networkRound = 0;
  networkGameStarted = false;
  currentSound_.Reset();
  currentSoundIndex = -1;
  currentSoundCategory_ = services::SoundCategory::none;
  currentCategoryIndex = -1;
  // Peers clear their own round sound, playback and visualizer through OnClearRound; the
  // assignments above cover the host's match state.
  ResetGameClientRpc();
  ChangeStateServer(ImitorGameState::Lobby);
  // ReopenRoomOrLeave returns silently without a room, so this case is logged here.
  if (!multiplayer::SessionManager::Instance()) {
    device().log().Error(std::string(kLogTag) + "Cannot reopen: SessionManager is missing.");
    co_return;
  }
  co_await ReopenRoomOrLeave();
}

engine::Routine ImitorGameManager::ReopenRoomOrLeave() {
  // A handle: the room controller may be gone by the time the unlock has answered.
  engine::Handle<multiplayer::SessionManager> room = multiplayer::SessionManager::Instance();
  if (!room) co_return;
  engine::Task<bool> unlock = room->UnlockSessionForLobbyAsync();
  while (!unlock.IsCompleted()) co_await engine::WaitForNextFrame();
  // A completed task is not enough: the unlock must also have returned true. Otherwise the session
  // is left, since a room that stays locked could take no new players.
  if (unlock.IsCompletedSuccessfully() && unlock.Result()) co_return;
  device().log().Warning(std::string(kLogTag) + "Room reopening failed. Closing the session.");
  if (!room) {
    device().log().Error(std::string(kLogTag) + "Cannot reopen: SessionManager is missing.");
    co_return;
  }
  engine::Task<void> leave = room->LeaveSession();
  while (!leave.IsCompleted()) co_await engine::WaitForNextFrame();
  if (!leave.IsCompletedSuccessfully()) device().log().Error(std::string(kLogTag) + "Leaving the session failed.");
}

// Exit and return ----------------------------------------------------------------------------------

namespace {
void LoadMainMenu(engine::Device& device) {
  // Does nothing when the scene is absent from the build, so the current scene stays.
  if (device.scenes().IsInBuild(kMainMenuSceneName)) device.scenes().LoadScene(kMainMenuSceneName);
}

// Static: the controller goes with the "Game" scene while the leave runs.
engine::Task<void> ExitToMainMenu(engine::Device& device) {
  if (multiplayer::SessionManager* room = multiplayer::SessionManager::Instance()) {
    std::exception_ptr failure;
    try {
      co_await room->LeaveSession();
    } catch (...) {
      failure = std::current_exception();
    }
    // A failed leave must not strand the player in the game scene.
    if (failure)
      device.log().Error(std::string(ImitorGameManager::kLogTag) +
                         "Leaving the session failed: " + engine::DescribeException(failure));
  }
  // Also covers the case with no room, where no leave ran. The state checks avoid a second
  // shutdown if one is already under way.
  if (auto* net = device.FindService<net::NetCore>(); net && net->IsRunning() && !net->IsShuttingDown())
    net->Shutdown();
  services::AdsManager* ads = services::AdsManager::Instance();
  if (!ads) {
    LoadMainMenu(device);
    co_return;
  }
  // Captured by value, so the callback refers to nothing in this coroutine's frame, which may be
  // gone when the ad ends.
  engine::Device* target = &device;
  ads->ShowInterstitialAds([target] {
    // Restored before the menu loads, so the menu does not inherit a changed time scale.
    target->time().SetTimeScale(1);
    services::AnalyticsManager::TryLog(*target,
                                       [] { services::AnalyticsManager::LogInterstitialAdShown(kExitPlacement); });
    LoadMainMenu(*target);
  });
}
}  // namespace

void ImitorGameManager::ExitGame() {
  // The task is not awaited, so the call returns while the leave is still pending, and failures
  // have to be handled inside ExitToMainMenu.
  ExitToMainMenu(device());
}

void ImitorGameManager::OnReturnEveryoneToMainMenu() {
  if (auto* hud = FindHud()) hud->ShowReturningToMainMenuStatus();
  // The host only shows the status here; the other peers leave by themselves after a delay.
  if (!IsServer()) StartCoroutine(ReturnToMainMenuAfterDelay());
}

engine::Routine ImitorGameManager::ReturnToMainMenuAfterDelay() {
  co_await engine::WaitForSecondsRealtime(1);
  if (multiplayer::SessionManager* room = multiplayer::SessionManager::Instance())
    room->HandleHostClosedRoom();  // leaves the room a closed host left and loads the menu
  else
    LoadMainMenu(device());
}

}  // namespace hummbox::match
