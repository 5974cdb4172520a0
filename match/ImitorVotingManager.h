// ImitorVotingManager: the networked scene object that moves every take to every device and
// runs the voting round.
//
// Transfer: the recording device encodes its take as PCM16 (Pcm16Codec.h), cuts it into chunks
// and sends them all to the host in one frame; the host checks each chunk against its sender
// and relays it at once to every device, itself included; each device reassembles the takes per
// player index and keeps the rebuilt clips, which it owns and frees (the local player's own take
// is only referenced). The host keeps, per round, which clients delivered a whole take.
//
// Voting: the host plays the takes in ascending player index on every device and after each one
// opens a vote window in which every other player may like or dislike it once; likes and
// dislikes add up over the match in the replicated score list.
//
// Only the host writes the replicated values and runs the loop; other devices act on host-to-all
// messages and send their votes to the host.
//
// Needs: platform/net, platform/audio, the match controller (player lookups, the reference
// sound) and, optionally, the waveform view.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "match/ImitorPlayerScore.h"
#include "match/PlaybackProgress.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"
#include "platform/engine/Routine.h"
#include "platform/net/NetBehaviour.h"

namespace hummbox::match {

class ImitorAudioVisualizer;
class ImitorGameManager;
class ImitorPlayer;

enum class ImitorVotingState : std::int32_t { Waiting = 0, PlayingRecording = 1, Voting = 2, Complete = 3 };

class ImitorVotingManager : public net::NetBehaviour {
 public:
  static constexpr std::int32_t RecordingChunkSize = 24000;   // bytes per chunk, the last may be shorter
  static constexpr std::int32_t MaxRecordingChunks = 128;     // chunks per take
  static constexpr std::int32_t MaxRecordingBytes = 3145728;  // PCM bytes per take

  // Designer-set.
  engine::Handle<ImitorAudioVisualizer> audioVisualizer;  // optional: the take playing and its progress
  engine::Handle<ImitorGameManager> gameManager;          // player lookups and the reference sound
  engine::Handle<audio::AudioSource> audioSource;         // plays the takes; required for voting
  float votingDuration = 5;                               // seconds of each vote window
  float recordingEndDelay = 1;                            // pause after a take before its vote
  float recordingStartDelay = 0.5f;                       // pause after announcing a performer

  // Replicated values, in wire order.
  net::ReplicatedList<ImitorPlayerScore> playerScores{this};
  net::Replicated<ImitorVotingState> networkState{this, ImitorVotingState::Waiting};
  net::Replicated<std::int32_t> networkCurrentRecordingIndex{this, -1};
  net::Replicated<float> networkVotingEndTime{this, 0.0f};
  net::Replicated<bool> networkIsComplete{this, false};

  // Messages, in wire order. Takes travel on the bulk lane, which the round's other messages
  // overtake; their clear goes the same way, so that it comes after the last round's chunks.
  net::ClientRpc<> ClearRecordingTransfersClientRpc{this, &ImitorVotingManager::OnClearRecordingTransfers,
                                                    net::Lane::Bulk};
  net::ServerRpc<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, net::Bytes>
      UploadRecordingChunkServerRpc{this, &ImitorVotingManager::OnUploadRecordingChunk, net::RpcOwnership::Anyone,
                                    net::Lane::Bulk};
  net::ClientRpc<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, net::Bytes>
      ReceiveRecordingChunkClientRpc{this, &ImitorVotingManager::OnReceiveRecordingChunk, net::Lane::Bulk};
  net::ClientRpc<std::int32_t> PrepareRecordingClientRpc{this, &ImitorVotingManager::OnPrepareRecording};
  net::ClientRpc<std::int32_t> PlayRecordingClientRpc{this, &ImitorVotingManager::OnPlayRecording};
  net::ClientRpc<> StopPlaybackClientRpc{this, &ImitorVotingManager::OnStopPlayback};
  net::ClientRpc<std::int32_t> StartVoteClientRpc{this, &ImitorVotingManager::OnStartVote};
  net::ClientRpc<std::int32_t> FinishCurrentVoteClientRpc{this, &ImitorVotingManager::OnFinishCurrentVote};
  net::ServerRpc<std::int32_t, bool> SubmitVoteServerRpc{this, &ImitorVotingManager::OnSubmitVote,
                                                         net::RpcOwnership::Anyone};

  engine::Event<> VotingCompleted;
  engine::Event<ImitorVotingState> StateChanged;
  engine::Event<std::int32_t> CurrentRecordingChanged;
  engine::Event<> RecordingPlaybackStarted;

  ImitorVotingState CurrentState() const { return networkState.Value(); }
  std::int32_t CurrentRecordingIndex() const { return networkCurrentRecordingIndex.Value(); }
  bool IsComplete() const { return networkIsComplete.Value(); }
  float RemainingTime() const;

  // Transfer ---------------------------------------------------------------------------------
  // Stores the take locally, then encodes and sends it. False when nothing was sent.
  bool UploadLocalRecording(std::int32_t playerIndex, audio::AudioClip* recording);
  static std::optional<std::vector<std::uint8_t>> ConvertAudioClipToPcm16(const audio::AudioClip* clip);
  audio::AudioClip* GetPlayerRecording(std::int32_t playerIndex) const;
  float GetRecordingDuration(std::int32_t playerIndex) const;
  void RegisterLocalPlayerRecording();
  // Host: forgets every upload of the round and has every device drop its takes.
  void ResetRecordingUploads();
  // Host: every connected client with a player object has delivered its take or has none.
  bool AllRecordingsUploaded() const;
  std::int32_t GetValidConnectedPlayerCount() const;
  // Host: clients that reported their recording finished cannot send more (one ordered stream
  // per connection), so a reporter without a whole upload has no take this round.
  void CountReportedWithoutUploadAsNoTake(const std::set<net::ClientId>& reported);
  // Host: the server time of the last chunk of this round's take that came from `clientId`, if any.
  std::optional<double> LastUploadChunkTime(net::ClientId clientId) const;

  // Voting -----------------------------------------------------------------------------------
  void BeginVotingPhase();
  void ResetMatchScores();
  std::int32_t GetTotalLikes(std::int32_t playerIndex) const;
  std::int32_t GetTotalDislikes(std::int32_t playerIndex) const;
  bool CanLocalPlayerVote() const;
  void SubmitVote(bool liked);
  void VoteLike() { SubmitVote(true); }
  void VoteDislike() { SubmitVote(false); }

 protected:
  void Awake() override;
  void OnSpawned() override;
  void OnDespawned() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  struct IncomingRecording {
    std::int32_t PlayerIndex = -1, Channels = 0, Frequency = 0, SampleFrames = 0, TotalChunks = 0;
    std::map<std::int32_t, std::vector<std::uint8_t>> Chunks;
  };
  struct ServerUploadState {
    net::ClientId ClientId = 0;
    std::int32_t PlayerIndex = -1, Channels = 0, Frequency = 0, SampleFrames = 0, TotalChunks = 0;
    std::set<std::int32_t> ReceivedChunks;
  };
  struct PlayerVote {
    net::ClientId voterClientId = 0;
    std::int32_t targetPlayerIndex = -1;
    bool liked = false;
  };
  // A stored take; the manager frees the ones it rebuilt, never the local player's own.
  struct StoredRecording {
    engine::Handle<audio::AudioClip> clip;
    bool owned = false;
  };

  // Transfer.
  void OnClearRecordingTransfers();
  void OnUploadRecordingChunk(std::int32_t playerIndex, std::int32_t channels, std::int32_t frequency,
                              std::int32_t sampleFrames, std::int32_t chunkIndex, std::int32_t totalChunks,
                              net::Bytes data, net::ClientId sender);
  void OnReceiveRecordingChunk(std::int32_t playerIndex, std::int32_t channels, std::int32_t frequency,
                               std::int32_t sampleFrames, std::int32_t chunkIndex, std::int32_t totalChunks,
                               net::Bytes data);
  void RebuildReceivedRecording(const IncomingRecording& incoming);
  void SetPlayerRecording(std::int32_t playerIndex, audio::AudioClip* recording, bool owned);
  void ClearPlayerRecordings();
  void ClearTransferState();
  void OnClientDisconnected(net::ClientId clientId);
  bool HasPlayerObject(net::ClientId clientId) const;

  // Voting.
  bool ValidateSetup();
  engine::Routine ServerVotingLoop();
  void FinishVotingPhaseServer();
  void ChangeStateServer(ImitorVotingState state);
  void AddVoteToScore(std::int32_t playerIndex, bool liked);
  bool AllRequiredPlayersVoted(std::int32_t targetPlayerIndex) const;
  bool IsPlayerIndexConnected(std::int32_t playerIndex) const;
  ImitorPlayer* FindPlayerByIndex(std::int32_t playerIndex) const;
  std::vector<ImitorPlayer*> Players() const;
  void StopAllSingingAnimations();
  void PlayRecording(audio::AudioClip* clip);
  void StopPlayback();
  void StopVotingLoop();
  engine::Routine UpdatePlaybackVisualizer();
  void OnPrepareRecording(std::int32_t playerIndex);
  void OnPlayRecording(std::int32_t playerIndex);
  void OnStopPlayback();
  void OnStartVote(std::int32_t playerIndex);
  void OnFinishCurrentVote(std::int32_t playerIndex);
  void OnSubmitVote(std::int32_t targetPlayerIndex, bool liked, net::ClientId sender);

  void OnNetworkStateChanged(ImitorVotingState before, ImitorVotingState now);
  void OnCurrentRecordingIndexChanged(std::int32_t before, std::int32_t now);
  void OnIsCompleteChanged(bool before, bool now);

  engine::RoutineId votingCoroutine = 0;
  engine::RoutineId playbackVisualizerCoroutine = 0;
  PlaybackProgress playbackProgress_;  // the take playing in its waveform view
  std::vector<PlayerVote> votes;
  std::vector<std::int32_t> votingPlayerIndices;
  bool localVoteSubmitted = false;

  std::map<std::int32_t, StoredRecording> playerRecordings;
  std::map<std::int32_t, IncomingRecording> incomingRecordings;
  std::map<net::ClientId, ServerUploadState> serverUploads;
  std::set<net::ClientId> uploadedRecordingClients;
  std::set<net::ClientId> noTakeClients;  // reported without a whole upload this round (host)
  std::map<net::ClientId, double> lastUploadChunkAt;  // host: when each upload last moved
  // A take announced for playing before it had fully arrived: played once it has (-1: none).
  std::int32_t pendingPlayback = -1;
  bool disconnectSubscribed_ = false;
};

}  // namespace hummbox::match
