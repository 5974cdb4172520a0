// ImitorGameManager: the match controller of the "Game" scene, a scene-placed networked object
// spawned on every peer with the scene. The host's copy is the authority: it alone writes the
// replicated values, keeps the spawn slots, picks the sound theme in the lobby and runs the
// ticket gate, the rounds and the restart. Every peer's copy raises StateChanged, RoundChanged
// and SoundThemeChanged when the values change (and the first two once right after spawn), acts
// on the host-to-all messages and answers through the client-to-host ones.
//
// Wire order: the five replicated values, then the fourteen messages, as declared below.
//
// Needs: platform/net (NetBehaviour, NetCore), platform/audio (AudioClip, AudioSource),
// services/ImitorSoundCategory, match/ImitorPlayer, match/ImitorUIManager (found per message),
// match/ImitorAudioVisualizer, match/ImitorRecordingManager, profile/PlayerDataManager,
// multiplayer/SessionManager (lock, unlock, leave) and RoomMatch (registers as the room's match),
// services/AdsManager and services/AnalyticsManager (the exit's interstitial).
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "match/ImitorGameState.h"
#include "match/PlaybackProgress.h"
#include "multiplayer/RoomMatch.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Event.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Routine.h"
#include "platform/net/NetBehaviour.h"
#include "services/ImitorSoundCategory.h"
#include "services/SoundCategory.h"

namespace hummbox::match {

class ImitorAudioVisualizer;
class ImitorPlayer;
class ImitorRecordingManager;
class ImitorUIManager;
class ImitorVotingManager;

class ImitorGameManager : public net::NetBehaviour, public multiplayer::RoomMatch {
 public:
  static constexpr std::string_view kTypeName = "ImitorGameManager";
  static constexpr std::string_view kLogTag = "[ImitorGameManager] ";

  // The controller of the loaded game scene on the current device, or none.
  static ImitorGameManager* Instance();
  static void SetInstance(ImitorGameManager* controller);

  // Designer-set fields ------------------------------------------------------------------
  // Sound visualizer
  engine::Handle<ImitorAudioVisualizer> soundVisualizer;
  // Game systems
  engine::Handle<ImitorRecordingManager> recordingManager;
  engine::Handle<ImitorVotingManager> votingManager;
  // Spawn points: an unset entry is skipped; the length is the most player slots.
  std::vector<engine::Handle<engine::GameObject>> spawnPoints = std::vector<engine::Handle<engine::GameObject>>(4);
  // Game settings
  std::int32_t totalRounds = 5;            // designer minimum 1
  std::int32_t minimumPlayersToStart = 2;  // designer minimum 1
  // State durations, seconds
  float roundStartDuration = 2;  // designer minimum 0
  float roundScoreDuration = 3;  // designer minimum 0
  engine::Handle<audio::AudioClip> prepareToRecordClip;  // the recording cue; its length is the countdown
  // No-tickets notice, seconds
  float noTicketsPopupDuration = 3;  // designer minimum 0
  // Sound library
  engine::Handle<services::ImitorSoundCategory> soundCategory;
  engine::Handle<audio::AudioSource> soundAudioSource;

  // Replicated values, in wire order --------------------------------------------------------
  net::Replicated<ImitorGameState> networkState{this, ImitorGameState::Lobby};
  net::Replicated<std::int32_t> networkRound{this, 0};
  net::Replicated<bool> networkGameStarted{this, false};
  net::Replicated<std::int32_t> networkSelectedSoundCategoryIndex{this, -1};
  net::Replicated<float> networkStateEndTime{this, 0.0f};  // shared server clock, seconds

  // Messages, in wire order -------------------------------------------------------------------
  // Ticket gate.
  net::ClientRpc<> RequestTicketValidationClientRpc{this, &ImitorGameManager::OnRequestTicketValidation};
  net::ServerRpc<bool> ReportTicketValidationServerRpc{this, &ImitorGameManager::OnReportTicketValidation,
                                                       net::RpcOwnership::Anyone};
  net::ClientRpc<> ConsumeGameTicketClientRpc{this, &ImitorGameManager::OnConsumeGameTicket};
  // Rounds.
  net::ClientRpc<std::int32_t, std::int32_t> SetRoundSoundClientRpc{this, &ImitorGameManager::OnSetRoundSound};
  net::ClientRpc<std::int32_t, std::int32_t> PlayReferenceSoundClientRpc{this,
                                                                        &ImitorGameManager::OnPlayReferenceSound};
  net::ClientRpc<std::int32_t, std::int32_t> BeginRecordingClientRpc{this, &ImitorGameManager::OnBeginRecording};
  // On the bulk lane, behind the device's take.
  net::ServerRpc<> ReportRecordingCompleteServerRpc{this, &ImitorGameManager::OnReportRecordingComplete,
                                                    net::RpcOwnership::Anyone, net::Lane::Bulk};
  net::ClientRpc<> ShowRoundScoreClientRpc{this, &ImitorGameManager::OnShowRoundScore};
  net::ClientRpc<> ClearRoundClientRpc{this, &ImitorGameManager::OnClearRound};
  // Restart and return.
  net::ServerRpc<> RequestRestartServerRpc{this, &ImitorGameManager::OnRequestRestart, net::RpcOwnership::Anyone};
  net::ClientRpc<> ShowRestartingClientRpc{this, &ImitorGameManager::OnShowRestarting};
  net::ClientRpc<> ResetGameClientRpc{this, &ImitorGameManager::OnResetGame};
  net::ClientRpc<> ReturnEveryoneToMainMenuClientRpc{this, &ImitorGameManager::OnReturnEveryoneToMainMenu};
  // Ticket gate's notice.
  net::ClientRpc<> ShowNotEnoughTicketsClientRpc{this, &ImitorGameManager::OnShowNotEnoughTickets};

  // Events (every peer) -------------------------------------------------------------------
  engine::Event<ImitorGameState> StateChanged;
  engine::Event<std::int32_t> RoundChanged;
  engine::Event<std::int32_t> SoundThemeChanged;
  // Raised on every peer when the host shows the round's scores (the screens show them).
  engine::Event<> RoundScoreShown;

  // Properties -------------------------------------------------------------------------------
  std::int32_t MinimumPlayersToStart() const { return minimumPlayersToStart; }
  ImitorGameState CurrentState() const { return networkState.Value(); }
  std::int32_t CurrentRound() const { return networkRound.Value(); }
  bool GameStarted() const { return networkGameStarted.Value(); }
  std::int32_t SelectedSoundCategoryIndex() const { return networkSelectedSoundCategoryIndex.Value(); }
  audio::AudioClip* CurrentSound() const { return currentSound_.Get(); }
  void SetCurrentSound(audio::AudioClip* clip) { currentSound_ = clip; }
  services::SoundCategory CurrentSoundCategory() const { return currentSoundCategory_; }
  void SetCurrentSoundCategory(services::SoundCategory category) { currentSoundCategory_ = category; }
  // Seconds left of the current timed state on the shared clock; never negative.
  float RemainingStateTime() const;
  // Connected clients (the host's own included) as this device's networking layer lists them.
  std::int32_t PlayerCount() const;
  std::int32_t SoundThemeCount() const;
  services::SoundCategory SelectedSoundCategory() const;
  bool CanChangeSoundTheme() const;
  bool CanLocalPlayerStartGame() const;

  // Players ----------------------------------------------------------------------------------
  ImitorPlayer* GetPlayer(net::ClientId clientId) const;
  ImitorPlayer* GetLocalPlayer() const;
  // Every connected client's player, in the networking layer's order of connected clients.
  std::vector<ImitorPlayer*> GetPlayers() const;

  // Host: the client's slot (assigned on first ask, kept while it stays connected), or -1.
  std::int32_t GetPlayerIndexForClient(net::ClientId clientId) override;
  // Host: the spawn point of the client's slot (assigning one), or none.
  engine::GameObject* GetSpawnPoint(net::ClientId clientId) override;
  // The room controller's questions: seated players need the spawned match, and the room opens
  // again only in the lobby.
  bool IsSeatingPlayers() const override { return IsSpawned(); }
  bool MayUnlockRoom() const override { return CurrentState() == ImitorGameState::Lobby; }

  // Sound theme (host, lobby) ----------------------------------------------------------------
  void SelectNextSoundTheme() { SelectSoundTheme(+1); }
  void SelectPreviousSoundTheme() { SelectSoundTheme(-1); }
  void SelectSoundTheme(std::int32_t direction);
  std::vector<std::int32_t> GetValidSoundCategoryIndices() const;
  std::int32_t GetFirstValidSoundCategoryIndex() const;
  audio::AudioClip* GetSound(std::int32_t categoryIndex, std::int32_t soundIndex) const;

  // Host: the only writer of the match state; an equal value or a call off the host does nothing.
  void ChangeStateServer(ImitorGameState newState);

  // Ticket gate, host: asks every connected client (the host's own included) whether its
  // profile holds a ticket. False, asking nobody, when fewer than minimumPlayersToStart are
  // connected. A client that leaves before answering counts as answered and failed.
  bool BeginTicketValidationServer();
  bool IsTicketValidationInProgress() const { return ticketValidationInProgress; }
  // Every asked client has answered (or left).
  bool AllTicketAnswersIn() const { return ticketValidationResponses.size() >= ticketValidationClients.size(); }
  const std::set<net::ClientId>& TicketValidationFailedClients() const { return ticketValidationFailed; }
  // The devices asked in the running gate (host).
  const std::set<net::ClientId>& TicketValidationClients() const { return ticketValidationClients; }

  // Match start, restart and exit.
  void StartGame();
  void TryStartGame();
  void RestartGame();
  // Host: the restart's checks, then the restart routine.
  void RestartGameServer();
  bool IsRestartInProgress() const { return restartInProgress; }
  // Any peer: leaves the room (networking shut down even when the leave fails), then the
  // interstitial when there is an advertising front, whose close loads the menu; without a front
  // the menu is loaded at once.
  void ExitGame();
  // Host: starts the match loop once the match start has let the match begin.
  void StartGameLoopServer();
  // Host: forgets the sounds played in this match (the match start does it).
  void ClearUsedSoundIndices() { usedSoundIndices.clear(); }

 protected:
  void Awake() override;
  void OnSpawned() override;
  void OnDespawned() override;
  void OnDestroy() override;

 private:
  void Log(std::string_view text) const;
  void OnStateValueChanged(ImitorGameState before, ImitorGameState now);
  void OnRoundValueChanged(std::int32_t before, std::int32_t now);
  void OnSoundThemeValueChanged(std::int32_t before, std::int32_t now);
  void OnClientDisconnected(net::ClientId clientId);
  void ForgetSpawnSlots() { playerSpawnSlots.clear(); }
  // The first HUD in the loaded scenes, looked up afresh each time.
  ImitorUIManager* FindHud() const;
  bool IsConnected(net::ClientId clientId) const;
  bool IsGameLoopRunning() const;

  // Match start and restart (ImitorGameManagerMessages.cpp).
  engine::Routine ValidateTicketsAndStartGame();
  engine::Routine RestartGameCoroutine();
  engine::Routine ReopenRoomOrLeave();
  engine::Routine ReturnToMainMenuAfterDelay();

  // Round loop (ImitorGameManagerRounds.cpp).
  engine::Routine GameLoop();
  engine::Routine RunRound();
  float ServerTimeNow() const;
  bool TryGetUnusedRandomSound(std::int32_t categoryIndex, std::int32_t& soundIndex, audio::AudioClip*& clip);
  bool HasPlayerObject(net::ClientId clientId) const;
  bool AreAllPlayersFinishedRecording() const;
  // Host: past `deadline`, and no device that has not reported has had a chunk of its take
  // arrive within the report margin.
  bool AreReportsOverdue(float deadline) const;
  std::int32_t CountConnectedWithPlayerObject() const;
  void UseRoundSound(std::int32_t categoryIndex, std::int32_t soundIndex, audio::AudioClip* clip);
  engine::Routine PlayReferenceSoundLocal(audio::AudioClip* clip);
  engine::Routine LocalRecordingSequence(audio::AudioClip* referenceSound, float countdownDuration);
  engine::Routine PlayLocalImitorTimeline(audio::AudioClip* referenceSound, float countdownDuration);

  // Message handlers (every peer for ClientRpc, the host for ServerRpc).
  void OnRequestTicketValidation();
  void OnReportTicketValidation(bool hasTicket, net::ClientId sender);
  void OnConsumeGameTicket();
  void OnSetRoundSound(std::int32_t categoryIndex, std::int32_t soundIndex);
  void OnPlayReferenceSound(std::int32_t categoryIndex, std::int32_t soundIndex);
  void OnBeginRecording(std::int32_t categoryIndex, std::int32_t soundIndex);
  void OnReportRecordingComplete(net::ClientId sender);
  void OnShowRoundScore();
  void OnClearRound();
  void OnRequestRestart(net::ClientId sender);
  void OnShowRestarting();
  void OnResetGame();
  void OnReturnEveryoneToMainMenu();
  void OnShowNotEnoughTickets();

  // Host-side bookkeeping (not replicated).
  std::map<net::ClientId, std::int32_t> playerSpawnSlots;
  std::set<std::int32_t> usedSoundIndices;
  engine::RoutineId gameLoopCoroutine = 0;  // 0: no match loop runs
  std::set<net::ClientId> recordingCompletedClients;
  bool ticketValidationInProgress = false;
  std::set<net::ClientId> ticketValidationClients;
  std::set<net::ClientId> ticketValidationResponses;
  std::set<net::ClientId> ticketValidationFailed;
  bool restartInProgress = false;

  // Per-device round values.
  engine::Handle<audio::AudioClip> currentSound_;
  PlaybackProgress referenceProgress_;  // the reference sound in its waveform view
  services::SoundCategory currentSoundCategory_ = services::SoundCategory::none;
  std::int32_t currentCategoryIndex = -1;
  std::int32_t currentSoundIndex = -1;

  engine::SubscriptionId disconnectSubscription_ = 0;
  bool valueHandlersSubscribed_ = false;
};

}  // namespace hummbox::match
