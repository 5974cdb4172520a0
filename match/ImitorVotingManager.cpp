// The voting round of ImitorVotingManager: lifecycle, the host's voting loop, playback on every
// device, the vote rules and the score list.
#include "match/ImitorVotingManager.h"

#include <algorithm>

#include "match/DesignerMinimum.h"
#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::match {

using audio::AudioClip;
using engine::text::Format;

namespace {
constexpr const char* kTag = "[ImitorVotingManager] ";
constexpr const char* kNoAudioSource = "[ImitorVotingManager] AudioSource is not assigned.";
}  // namespace

// Lifecycle -----------------------------------------------------------------------------------

void ImitorVotingManager::OnSpawned() {
  // The change handlers are hooked up before the current values are announced below, and the
  // despawn step undoes them in the same order.
  networkState.OnValueChanged.Subscribe(this, &ImitorVotingManager::OnNetworkStateChanged);
  networkCurrentRecordingIndex.OnValueChanged.Subscribe(this, &ImitorVotingManager::OnCurrentRecordingIndexChanged);
  networkIsComplete.OnValueChanged.Subscribe(this, &ImitorVotingManager::OnIsCompleteChanged);
  // Disconnects matter to the host alone here. The flag records that the subscription was made, so
  // teardown can undo it without asking for the device's role again.
  if (IsServer())
    if (net::NetCore* net = core()) {
      net->ClientDisconnected.Subscribe(this, &ImitorVotingManager::OnClientDisconnected);
      disconnectSubscribed_ = true;
    }
  // Announces the present state and performer once by hand, so listeners start from the current
  // values and need not wait for the next change.
  StateChanged.Invoke(networkState.Value());
  CurrentRecordingChanged.Invoke(networkCurrentRecordingIndex.Value());
}

// Playback and the loop stop before the takes are cleared: StopPlayback detaches the clip from the
// audio source, so the source no longer holds a take when the rebuilt clips are freed.
void ImitorVotingManager::OnDespawned() {
  networkState.OnValueChanged.UnsubscribeAll(this);
  networkCurrentRecordingIndex.OnValueChanged.UnsubscribeAll(this);
  networkIsComplete.OnValueChanged.UnsubscribeAll(this);
  if (disconnectSubscribed_)
    if (net::NetCore* net = net::NetCore::Instance()) net->ClientDisconnected.UnsubscribeAll(this);
  disconnectSubscribed_ = false;
  StopPlayback();
  StopVotingLoop();
  ClearTransferState();
  ClearPlayerRecordings();
}

// Stops the two running routines but keeps takes, votes and scores, which outlast a disabled
// component.
void ImitorVotingManager::OnDisable() {
  StopPlayback();
  StopVotingLoop();
}

void ImitorVotingManager::Awake() {
  DesignerMinimum::Enforce(device().log(), kTag, "votingDuration", votingDuration, 0.0f);
}

void ImitorVotingManager::OnDestroy() {
  // After a despawn the flag is already false, so this runs just when the object is destroyed with
  // the subscription still in place.
  if (disconnectSubscribed_)
    if (auto* net = device().FindService<net::NetCore>()) net->ClientDisconnected.UnsubscribeAll(this);
  disconnectSubscribed_ = false;
  ClearPlayerRecordings();
}

void ImitorVotingManager::OnNetworkStateChanged(ImitorVotingState, ImitorVotingState now) { StateChanged.Invoke(now); }

void ImitorVotingManager::OnCurrentRecordingIndexChanged(std::int32_t, std::int32_t now) {
  CurrentRecordingChanged.Invoke(now);
}

void ImitorVotingManager::OnIsCompleteChanged(bool, bool now) {
  // The reset to false at the start of a round passes silently; it is what makes the next
  // completion a change that fires again.
  if (now) VotingCompleted.Invoke();
}

// Seconds left in the open vote window, measured on the server clock and not on a local one. With
// an end time of 42.5 and a server time of 40 it gives 2.5; at 43 it is clamped to 0. Outside the
// Voting state, or without a running network, it is 0.
float ImitorVotingManager::RemainingTime() const {
  net::NetCore* net = core();
  if (networkState.Value() != ImitorVotingState::Voting || !net || !net->IsRunning()) return 0;
  return std::max(0.0f, networkVotingEndTime.Value() - static_cast<float>(net->ServerTime()));
}

// Host loop -----------------------------------------------------------------------------------

std::vector<ImitorPlayer*> ImitorVotingManager::Players() const {
  ImitorGameManager* gm = gameManager.Get();
  return gm ? gm->GetPlayers() : std::vector<ImitorPlayer*>{};
}

void ImitorVotingManager::ChangeStateServer(ImitorVotingState state) {
  if (IsServer() && networkState.Value() != state) networkState = state;
}

void ImitorVotingManager::StopVotingLoop() {
  // The id is zeroed after stopping, so a repeated call does nothing.
  if (votingCoroutine) StopCoroutine(votingCoroutine);
  votingCoroutine = 0;
}

bool ImitorVotingManager::ValidateSetup() {
  if (!gameManager) {
    engine::LogError("[ImitorVotingManager] GameManager is not assigned.");
    return false;
  }
  if (Players().size() < 2) {
    engine::LogWarning("[ImitorVotingManager] Voting requires at least 2 players.");
    return false;
  }
  if (!audioSource) {
    engine::LogError(kNoAudioSource);
    return false;
  }
  return true;
}

// The two refusals differ. A setup that cannot work completes the phase at once, so whoever waits
// for completion is not left hanging. Missing uploads leave the replicated state as it is, and the
// caller has to call again once the takes are in.
void ImitorVotingManager::BeginVotingPhase() {
  if (!IsServer()) return;
  StopVotingLoop();
  if (!ValidateSetup()) {
    FinishVotingPhaseServer();
    return;
  }
  if (!AllRecordingsUploaded()) {
    engine::LogWarning("[ImitorVotingManager] Voting cannot begin yet because not all recordings have been uploaded.");
    return;
  }
  // Votes are recognised by voter and performer alone, not by round, so entries left from an
  // earlier round would make new votes look like duplicates. The totals in playerScores stay.
  votes.clear();
  votingPlayerIndices.clear();
  // Players with a negative index are left out; the rest perform in ascending order, so 2, 0, 1
  // becomes 0, 1, 2.
  for (ImitorPlayer* p : Players())
    if (p->PlayerIndex() >= 0) votingPlayerIndices.push_back(p->PlayerIndex());
  std::stable_sort(votingPlayerIndices.begin(), votingPlayerIndices.end());
  // Must be false before the loop starts, since FinishVotingPhaseServer returns at once while it
  // is still true.
  networkIsComplete = false;
  networkCurrentRecordingIndex = -1;
  ChangeStateServer(ImitorVotingState::Waiting);
  votingCoroutine = StartCoroutine(ServerVotingLoop());
}

engine::Routine ImitorVotingManager::ServerVotingLoop() {
  // With this wait the routine cannot reach its end, where votingCoroutine is zeroed, before
  // BeginVotingPhase has stored the new id.
  co_await engine::WaitForNextFrame();
  const std::vector<std::int32_t> performers = votingPlayerIndices;
  for (std::int32_t p : performers) {
    // Checked when the turn comes, so a performer who left during an earlier turn costs no time.
    if (!IsPlayerIndexConnected(p)) continue;
    // The index is written before the state, so a listener that reacts to PlayingRecording already
    // reads the new performer.
    networkCurrentRecordingIndex = p;
    PrepareRecordingClientRpc(p);
    ChangeStateServer(ImitorVotingState::PlayingRecording);
    // The host waits by clip length and does not ask whether playback has ended. A take of 3.2 s
    // waits 3.2 s; without a take, a reference sound of 4 s gives 4 s; with neither, the wait is 1
    // s, so the round moves on in any case.
    float length = GetRecordingDuration(p);
    if (length <= 0)
      if (ImitorGameManager* gm = gameManager.Get())
        if (AudioClip* reference = gm->CurrentSound()) length = reference->length();
    if (length <= 0) length = 1;
    // Log lines count players from 1, so index 0 appears as Player 1.
    engine::LogInfo(kTag + Format("Preparing Player {0}. ", p + 1) +
                    Format("Camera transition delay: {0:0.00}s", recordingStartDelay));
    if (recordingStartDelay > 0) co_await engine::WaitForSeconds(recordingStartDelay);
    PlayRecordingClientRpc(p);
    co_await engine::WaitForSeconds(length);
    StopPlaybackClientRpc();
    if (recordingEndDelay > 0) co_await engine::WaitForSeconds(recordingEndDelay);
    net::NetCore* net = core();
    // A server time of 100 with a duration of 5 closes the window at 105. A duration of 0 closes
    // it on the first check below.
    float end = static_cast<float>((net ? net->ServerTime() : 0.0) + votingDuration);
    // The end time first: the host's own screen reads it as soon as the state changes.
    networkVotingEndTime = end;
    ChangeStateServer(ImitorVotingState::Voting);
    StartVoteClientRpc(p);
    for (;;) {
      // Fetched again each frame because the network can go away during a wait; a missing one
      // counts as time up.
      net = core();
      bool timeUp = !net || static_cast<float>(net->ServerTime()) >= end;
      if (timeUp || AllRequiredPlayersVoted(p)) break;
      co_await engine::WaitForNextFrame();
    }
    FinishCurrentVoteClientRpc(p);
    co_await engine::WaitForNextFrame();
  }
  FinishVotingPhaseServer();
}

// Ends the round, from the loop's last step or straight from BeginVotingPhase when the setup is
// refused. The guard makes a second call harmless, and zeroing the id keeps StopVotingLoop from
// stopping a routine that has finished.
void ImitorVotingManager::FinishVotingPhaseServer() {
  if (networkIsComplete.Value()) return;
  networkIsComplete = true;
  networkVotingEndTime = 0.0f;
  ChangeStateServer(ImitorVotingState::Complete);
  StopPlaybackClientRpc();
  votingCoroutine = 0;
  engine::LogInfo("[ImitorVotingManager] Voting complete.");
}

bool ImitorVotingManager::IsPlayerIndexConnected(std::int32_t playerIndex) const {
  return FindPlayerByIndex(playerIndex) != nullptr;
}

ImitorPlayer* ImitorVotingManager::FindPlayerByIndex(std::int32_t playerIndex) const {
  for (ImitorPlayer* p : Players())
    if (p->PlayerIndex() == playerIndex) return p;
  return nullptr;
}

void ImitorVotingManager::StopAllSingingAnimations() {
  for (ImitorPlayer* p : Players()) p->StopSingingAnimation();
}

// Counts afresh from the clients connected now, so a voter who leaves no longer holds the window
// open. With four players and one performing, three votes are required. Clients without a player
// object are not counted, and if nobody is required, 0 >= 0 closes the window at once.
bool ImitorVotingManager::AllRequiredPlayersVoted(std::int32_t targetPlayerIndex) const {
  net::NetCore* net = core();
  if (!IsServer() || !net) return false;
  std::size_t required = 0, voted = 0;
  for (net::ClientId id : net->ConnectedIds()) {
    net::PeerInfo* peer = net->Peer(id);
    net::NetObject* object = peer ? peer->playerObject.Get() : nullptr;
    ImitorPlayer* player = object ? object->GetComponent<ImitorPlayer>() : nullptr;
    if (!player || player->PlayerIndex() == targetPlayerIndex) continue;
    ++required;
    if (std::any_of(votes.begin(), votes.end(), [&](const PlayerVote& v) {
          return v.voterClientId == id && v.targetPlayerIndex == targetPlayerIndex;
        }))
      ++voted;
  }
  return voted >= required;
}

// Playback on every device --------------------------------------------------------------------

void ImitorVotingManager::OnPrepareRecording(std::int32_t) {
  // Drops a take still awaited from the previous turn, so that its late arrival does not start it
  // over the new performer.
  pendingPlayback = -1;
  localVoteSubmitted = false;
  StopAllSingingAnimations();
  StopPlayback();
}

void ImitorVotingManager::OnPlayRecording(std::int32_t playerIndex) {
  AudioClip* take = GetPlayerRecording(playerIndex);
  if (!take && incomingRecordings.contains(playerIndex)) {
    // Takes travel behind the round's messages: this one is still arriving, and plays once whole.
    pendingPlayback = playerIndex;
    engine::LogInfo(kTag +
                    Format("Recording for Player {0} is still arriving; it plays once complete.", playerIndex + 1));
    return;
  }
  if (!take) {
    // It may yet come (its first chunk is on its way): then it plays.
    pendingPlayback = playerIndex;
    engine::LogError("[ImitorVotingManager] Recording for Player " + Format("{0} is missing locally.", playerIndex + 1));
    return;
  }
  engine::LogInfo(kTag + Format("Playing Player {0}. ", playerIndex + 1) + "Clip: " + take->name() + " | " +
                  Format("Duration: {0:0.00}s", take->length()));
  // A performer who cannot be found just gets no animation; the take still plays.
  if (ImitorPlayer* performer = FindPlayerByIndex(playerIndex)) performer->PlaySingingAnimation();
  RecordingPlaybackStarted.Invoke();
  PlayRecording(take);
}

void ImitorVotingManager::PlayRecording(AudioClip* clip) {
  if (!clip) return;
  audio::AudioSource* source = audioSource.Get();
  if (!source) {
    engine::LogError(kNoAudioSource);
    return;
  }
  // Has to come before SetClip, because StopPlayback also clears the source's clip and would
  // remove the new one.
  StopPlayback();
  source->SetClip(clip);
  if (auto* view = audioVisualizer.Get()) {
    view->SetPlayback(clip);
    view->SetProgress(0);
    view->SetProgressVisible(true);
  }
  source->Play();
  engine::LogInfo(kTag + std::string("AudioSource.Play started") + " | " + clip->name() + " | " +
                  Format("{0:0.00}s", clip->length()));
  playbackVisualizerCoroutine = StartCoroutine(UpdatePlaybackVisualizer());
}

engine::Routine ImitorVotingManager::UpdatePlaybackVisualizer() {
  playbackProgress_ = {audioSource, audioVisualizer};
  co_await playbackProgress_.Follow();
  // Zeroed on a natural end too, so a non-zero id means the routine is still following the take.
  playbackVisualizerCoroutine = 0;
}

void ImitorVotingManager::StopPlayback() {
  if (playbackVisualizerCoroutine) StopCoroutine(playbackVisualizerCoroutine);
  playbackVisualizerCoroutine = 0;
  if (audio::AudioSource* source = audioSource.Get()) {
    source->Stop();
    source->SetClip(nullptr);
  }
}

void ImitorVotingManager::OnStopPlayback() {
  // Moves the progress mark to the end even if the local playback ran a little behind the host's
  // timing.
  if (auto* view = audioVisualizer.Get()) view->SetProgress(1);
  StopAllSingingAnimations();
  StopPlayback();
}

void ImitorVotingManager::OnStartVote(std::int32_t) { localVoteSubmitted = false; }

// Marks the vote as spent even for a player who did not vote. This closes voting locally while the
// replicated state still reads Voting.
void ImitorVotingManager::OnFinishCurrentVote(std::int32_t) { localVoteSubmitted = true; }

// Votes and scores ----------------------------------------------------------------------------

bool ImitorVotingManager::CanLocalPlayerVote() const {
  if (!IsSpawned() || networkState.Value() != ImitorVotingState::Voting || localVoteSubmitted) return false;
  ImitorGameManager* gm = gameManager.Get();
  ImitorPlayer* local = gm ? gm->GetLocalPlayer() : nullptr;
  return local && local->PlayerIndex() != networkCurrentRecordingIndex.Value();
}

void ImitorVotingManager::SubmitVote(bool liked) {
  if (!CanLocalPlayerVote()) return;
  // Set before sending, so a second press in the same window is refused locally without waiting
  // for the host.
  localVoteSubmitted = true;
  SubmitVoteServerRpc(networkCurrentRecordingIndex.Value(), liked);
}

// The host repeats the checks because a vote can arrive after the window has closed or the
// performer has changed. The voter is looked up from the sender's id, not from anything in the
// message.
void ImitorVotingManager::OnSubmitVote(std::int32_t target, bool liked, net::ClientId sender) {
  if (networkState.Value() != ImitorVotingState::Voting) return;
  if (target != networkCurrentRecordingIndex.Value()) return;
  ImitorGameManager* gm = gameManager.Get();
  ImitorPlayer* voter = gm ? gm->GetPlayer(sender) : nullptr;
  if (!voter) return;
  if (voter->PlayerIndex() == target) {
    engine::LogWarning(kTag + Format("Player {0} ", voter->PlayerIndex() + 1) + "attempted to vote for themselves.");
    return;
  }
  // The first vote stands: a later one from the same client for the same performer is dropped,
  // even if it differs.
  if (std::any_of(votes.begin(), votes.end(),
                  [&](const PlayerVote& v) { return v.voterClientId == sender && v.targetPlayerIndex == target; }))
    return;
  votes.push_back({sender, target, liked});
  AddVoteToScore(target, liked);
  engine::LogInfo(kTag + Format("Player {0} voted ", voter->PlayerIndex() + 1) + (liked ? "LIKE" : "DISLIKE") +
                  " for " + Format("Player {0}.", target + 1));
}

void ImitorVotingManager::AddVoteToScore(std::int32_t playerIndex, bool liked) {
  if (!IsServer()) return;
  for (int i = 0; i < playerScores.Count(); ++i) {
    // The row is edited as a copy and written back with Set, which carries the change into the
    // replicated list.
    ImitorPlayerScore score = playerScores[i];
    if (score.PlayerIndex != playerIndex) continue;
    (liked ? score.Likes : score.Dislikes) += 1;
    playerScores.Set(i, score);
    engine::LogInfo(kTag + Format("Player {0} score: ", playerIndex + 1) + Format("{0} likes / ", score.Likes) +
                    Format("{0} dislikes.", score.Dislikes));
    return;
  }
  // A player without a row, such as one who joined after the last reset, gets it with the first
  // vote: a like for index 2 adds {2, 1, 0}.
  playerScores.Add({playerIndex, liked ? 1 : 0, liked ? 0 : 1});
}

void ImitorVotingManager::ResetMatchScores() {
  if (!IsServer()) return;
  playerScores.Clear();
  votes.clear();
  if (!gameManager) return;
  // Gives each indexed player a zero row, so players without votes are listed too. Without a match
  // controller the list stays empty.
  for (ImitorPlayer* p : Players())
    if (p->PlayerIndex() >= 0) playerScores.Add({p->PlayerIndex(), 0, 0});
  engine::LogInfo(kTag + Format("Match scores reset for {0} players.", playerScores.Count()));
}

// Returns 0 both for a player without likes and for an unknown index.
std::int32_t ImitorVotingManager::GetTotalLikes(std::int32_t playerIndex) const {
  for (const ImitorPlayerScore& s : playerScores)
    if (s.PlayerIndex == playerIndex) return s.Likes;
  return 0;
}

std::int32_t ImitorVotingManager::GetTotalDislikes(std::int32_t playerIndex) const {
  for (const ImitorPlayerScore& s : playerScores)
    if (s.PlayerIndex == playerIndex) return s.Dislikes;
  return 0;
}

}  // namespace hummbox::match
