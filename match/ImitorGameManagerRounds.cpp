// The match controller's round loop: the host's match loop and its rounds, the choice of the
// round's sound, the gate on the recording reports, the round messages on every device, the
// local reference playback and the per-device recording sequence that drives the recorder.
#include <algorithm>
#include <vector>

#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorRecordingManager.h"
#include "match/ImitorVotingManager.h"
#include "match/MatchRoster.h"
#include "platform/engine/Device.h"
#include "platform/engine/Text.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "services/AudioManager.h"

namespace hummbox::match {

using audio::AudioClip;
using engine::text::Format;

namespace {
// How long past the countdown and the sound the host waits for a device's recording report. A
// report travels behind its device's take, so for a device whose take is still arriving the
// margin counts from its take's last chunk instead.
constexpr float kRecordingReportMargin = 30.0f;
}  // namespace

// Match loop (host) ---------------------------------------------------------------------------

void ImitorGameManager::StartGameLoopServer() {
  if (!IsServer() || IsGameLoopRunning()) return;
  gameLoopCoroutine = StartCoroutine(GameLoop());
}

engine::Routine ImitorGameManager::GameLoop() {
  if (!IsServer()) co_return;
  Log("Game loop started.");
  for (std::int32_t round = 1;; ++round) {
    if (round > totalRounds) break;
    if (PlayerCount() < minimumPlayersToStart) {
      device().log().Warning(std::string(kLogTag) + "Not enough players to continue the game.");
      break;
    }
    networkRound = round;
    Log(Format("Starting round {0}/{1}.", round, totalRounds));
    co_await RunRound();
    if (!networkGameStarted.Value()) co_return;
  }
  ChangeStateServer(ImitorGameState::FinalScore);
  networkGameStarted = false;
  gameLoopCoroutine = 0;
  Log("Game loop complete.");
}

engine::Routine ImitorGameManager::RunRound() {
  ChangeStateServer(ImitorGameState::RoundStart);
  networkStateEndTime = ServerTimeNow() + roundStartDuration;
  co_await engine::WaitForSeconds(roundStartDuration);

  services::ImitorSoundCategory* library = soundCategory.Get();
  if (!library) {
    device().log().Error(std::string(kLogTag) + "Imitor Sound Category is not assigned.");
    co_return;
  }
  currentCategoryIndex = networkSelectedSoundCategoryIndex.Value();
  if (currentCategoryIndex < 0 || currentCategoryIndex >= library->CategoryCount() ||
      !library->GetCategoryData(currentCategoryIndex).HasSounds())
    currentCategoryIndex = GetFirstValidSoundCategoryIndex();  // the replicated choice stays as it is
  AudioClip* clip = nullptr;
  if (!TryGetUnusedRandomSound(currentCategoryIndex, currentSoundIndex, clip)) {
    device().log().Error(std::string(kLogTag) +
                         "No unused sounds remain in the selected sound category. Add more sounds or reduce the "
                         "number of rounds.");
    co_return;
  }
  currentSound_ = clip;
  currentSoundCategory_ = library->GetCategoryData(currentCategoryIndex).Category();
  Log(Format("Selected category: {0}, ", ToString(currentSoundCategory_)) + "Sound: " + clip->name() + ", " +
      Format("Category Index: {0}, ", currentCategoryIndex) + Format("Sound Index: {0}", currentSoundIndex));
  SetRoundSoundClientRpc(currentCategoryIndex, currentSoundIndex);
  ChangeStateServer(ImitorGameState::PlaySound);
  networkStateEndTime = ServerTimeNow() + clip->length();
  PlayReferenceSoundClientRpc(currentCategoryIndex, currentSoundIndex);
  co_await engine::WaitForSeconds(clip->length());

  recordingCompletedClients.clear();
  ImitorVotingManager* voting = votingManager.Get();
  if (!voting) {
    device().log().Error(std::string(kLogTag) + "VotingManager is not assigned.");
    co_return;
  }
  voting->ResetRecordingUploads();
  ChangeStateServer(ImitorGameState::Recording);
  BeginRecordingClientRpc(currentCategoryIndex, currentSoundIndex);
  {
    // A device that never reports must not hold the match: past the countdown and the sound's
    // length, with a generous margin, it counts as having no take.
    AudioClip* cue = prepareToRecordClip.Get();
    const float reportDeadline = ServerTimeNow() + (cue ? cue->length() : 0.0f) + clip->length() + kRecordingReportMargin;
    co_await engine::WaitUntil(
        [this, reportDeadline] { return AreAllPlayersFinishedRecording() || AreReportsOverdue(reportDeadline); });
    net::NetCore* net = core();
    for (net::ClientId id : net ? net->ConnectedIds() : std::vector<net::ClientId>{})
      if (HasPlayerObject(id) && recordingCompletedClients.insert(id).second)
        device().log().Warning(std::string(kLogTag) +
                               Format("Client {0} did not report its recording in time; it has no take this round.", id));
  }

  Log("All players finished recording.");
  // A device sends all its chunks before its report, on the same ordered stream, so a reporter
  // whose take is not whole by now will never complete it: it has no take.
  if (ImitorVotingManager* v = votingManager.Get()) v->CountReportedWithoutUploadAsNoTake(recordingCompletedClients);
  co_await engine::WaitUntil([this] {
    ImitorVotingManager* v = votingManager.Get();
    return v && v->AllRecordingsUploaded();
  });

  Log("All recordings uploaded successfully.");
  ChangeStateServer(ImitorGameState::Voting);
  if (ImitorVotingManager* v = votingManager.Get()) v->BeginVotingPhase();
  co_await engine::WaitUntil([this] {
    ImitorVotingManager* v = votingManager.Get();
    return v && v->IsComplete();
  });

  ChangeStateServer(ImitorGameState::RoundScore);
  networkStateEndTime = ServerTimeNow() + roundScoreDuration;
  ShowRoundScoreClientRpc();
  co_await engine::WaitForSeconds(roundScoreDuration);

  ClearRoundClientRpc();
  currentSound_.Reset();
  currentSoundIndex = -1;
  currentSoundCategory_ = services::SoundCategory::none;
  currentCategoryIndex = -1;
}

float ImitorGameManager::ServerTimeNow() const {
  net::NetCore* net = core();
  return net ? static_cast<float>(net->ServerTime()) : 0.0f;
}

bool ImitorGameManager::TryGetUnusedRandomSound(std::int32_t categoryIndex, std::int32_t& soundIndex,
                                                AudioClip*& clip) {
  soundIndex = -1;
  clip = nullptr;
  services::ImitorSoundCategory* library = soundCategory.Get();
  if (!library || categoryIndex < 0 || categoryIndex >= library->CategoryCount()) return false;
  services::ImitorSoundCategoryData data = library->GetCategoryData(categoryIndex);
  std::vector<std::int32_t> unused;
  for (std::int32_t p = 0; p < data.SoundCount(); ++p)
    if (data.GetSound(p) && !usedSoundIndices.contains(p)) unused.push_back(p);
  if (unused.empty()) return false;
  std::int32_t pick = unused[static_cast<std::size_t>(device().random().Range(0, static_cast<int>(unused.size())))];
  soundIndex = pick;
  clip = data.GetSound(pick);
  usedSoundIndices.insert(pick);
  return true;
}

bool ImitorGameManager::HasPlayerObject(net::ClientId clientId) const {
  return MatchRoster::HasPlayerObject(core(), clientId);
}

bool ImitorGameManager::AreAllPlayersFinishedRecording() const {
  net::NetCore* net = core();
  if (!IsServer() || !net) return false;
  bool any = false;
  for (net::ClientId id : net->ConnectedIds()) {
    if (!HasPlayerObject(id)) continue;
    any = true;
    if (!recordingCompletedClients.contains(id)) return false;
  }
  return any;
}

bool ImitorGameManager::AreReportsOverdue(float deadline) const {
  net::NetCore* net = core();
  const float now = ServerTimeNow();
  if (now < deadline || !net) return now >= deadline;
  ImitorVotingManager* voting = votingManager.Get();
  for (net::ClientId id : net->ConnectedIds()) {
    if (!HasPlayerObject(id) || recordingCompletedClients.contains(id)) continue;
    std::optional<double> last = voting ? voting->LastUploadChunkTime(id) : std::nullopt;
    if (last && now < *last + kRecordingReportMargin) return false;
  }
  return true;
}

std::int32_t ImitorGameManager::CountConnectedWithPlayerObject() const {
  return MatchRoster::CountConnectedWithPlayerObject(core());
}

void ImitorGameManager::OnReportRecordingComplete(net::ClientId sender) {
  if (!IsServer() || !core() || !IsConnected(sender)) return;
  recordingCompletedClients.insert(sender);
  Log(Format("Recording complete: {0} | ", sender) + Format("{0}/", recordingCompletedClients.size()) +
      Format("{0}", CountConnectedWithPlayerObject()));
}

// Round messages (every peer) -----------------------------------------------------------------

void ImitorGameManager::UseRoundSound(std::int32_t categoryIndex, std::int32_t soundIndex, AudioClip* clip) {
  currentSound_ = clip;
  currentCategoryIndex = categoryIndex;
  currentSoundIndex = soundIndex;
  services::ImitorSoundCategory* library = soundCategory.Get();
  currentSoundCategory_ = library ? library->GetCategoryData(categoryIndex).Category() : services::SoundCategory::none;
}

void ImitorGameManager::OnSetRoundSound(std::int32_t categoryIndex, std::int32_t soundIndex) {
  AudioClip* clip = GetSound(categoryIndex, soundIndex);
  if (!clip) {
    device().log().Error(std::string(kLogTag) + "Invalid sound. Category Index: " +
                         Format("{0}, Sound Index: {1}", categoryIndex, soundIndex));
    return;
  }
  UseRoundSound(categoryIndex, soundIndex, clip);
  if (ImitorAudioVisualizer* view = soundVisualizer.Get()) {
    view->SetClip(clip);
    view->SetProgress(0);
  }
}

void ImitorGameManager::OnPlayReferenceSound(std::int32_t categoryIndex, std::int32_t soundIndex) {
  if (!GetSound(categoryIndex, soundIndex)) {
    device().log().Error(std::string(kLogTag) + "Cannot play sound. Category: " +
                         Format("{0}, Sound: {1}", categoryIndex, soundIndex));
    return;
  }
  if (!soundAudioSource) {
    device().log().Error(std::string(kLogTag) + "Sound Audio Source is not assigned.");
    return;
  }
  OnSetRoundSound(categoryIndex, soundIndex);
  StartCoroutine(PlayReferenceSoundLocal(CurrentSound()));
}

void ImitorGameManager::OnBeginRecording(std::int32_t categoryIndex, std::int32_t soundIndex) {
  AudioClip* clip = GetSound(categoryIndex, soundIndex);
  if (!clip) {
    device().log().Error(std::string(kLogTag) + "Could not resolve reference sound " +
                         Format("for recording. Category: {0}, ", categoryIndex) + Format("Sound: {0}", soundIndex));
    ReportRecordingCompleteServerRpc();
    return;
  }
  UseRoundSound(categoryIndex, soundIndex, clip);
  AudioClip* cue = prepareToRecordClip.Get();
  StartCoroutine(LocalRecordingSequence(clip, cue ? cue->length() : 0.0f));
}

void ImitorGameManager::OnShowRoundScore() {
  RoundScoreShown.Invoke();
}

void ImitorGameManager::OnClearRound() {
  currentSound_.Reset();
  currentSoundIndex = -1;
  currentSoundCategory_ = services::SoundCategory::none;
  currentCategoryIndex = -1;
  if (audio::AudioSource* source = soundAudioSource.Get()) {
    source->Stop();
    source->SetClip(nullptr);
  }
  if (ImitorAudioVisualizer* view = soundVisualizer.Get()) view->Clear();
}

engine::Routine ImitorGameManager::PlayReferenceSoundLocal(AudioClip* clip) {
  engine::Handle<AudioClip> reference = clip;
  audio::AudioSource* source = soundAudioSource.Get();
  if (!reference || !source) co_return;
  source->Stop();
  source->SetClip(clip);
  source->Play();
  referenceProgress_ = {soundAudioSource, soundVisualizer};
  co_await referenceProgress_.Follow();
  if (audio::AudioSource* ended = soundAudioSource.Get()) {
    ended->Stop();
    ended->SetClip(nullptr);
  }
}

// Per-device recording sequence ---------------------------------------------------------------

engine::Routine ImitorGameManager::LocalRecordingSequence(AudioClip* referenceSound, float countdownDuration) {
  ImitorRecordingManager* recorder = recordingManager.Get();
  if (!recorder) {
    device().log().Error(std::string(kLogTag) + "RecordingManager is not assigned.");
    ReportRecordingCompleteServerRpc();
    co_return;
  }
  engine::Handle<AudioClip> reference = referenceSound;
  recorder->BeginRecordingPhase(referenceSound, countdownDuration);
  for (;;) {
    recorder = recordingManager.Get();
    if (!recorder || recorder->IsComplete()) break;
    const std::int64_t started = device().time().frameCount();
    co_await PlayLocalImitorTimeline(reference.Get(), countdownDuration);
    // A timeline that could not wait (nothing left to record into) must not run again within
    // the same frame.
    if (device().time().frameCount() == started) co_await engine::WaitForNextFrame();
  }
  // Sent whether or not a take was made, so that the host does not wait for this device.
  ReportRecordingCompleteServerRpc();
}

engine::Routine ImitorGameManager::PlayLocalImitorTimeline(AudioClip* referenceSound, float /*countdownDuration*/) {
  ImitorRecordingManager* recorder = recordingManager.Get();
  if (!recorder) co_return;
  // The recorder runs the countdown (the recorder was given its length with the phase) and
  // starts the take itself; without its reference clip it ends the phase.
  recorder->BeginPlayerCountdown();
  // The recording cue plays once on the effects source; its length is the countdown whether or
  // not it plays.
  if (services::AudioManager* audio = services::AudioManager::Instance()) {
    if (audio::AudioSource* effects = audio->m_SFXSource.Get()) effects->PlayOneShot(prepareToRecordClip.Get(), 1);
  }
  if (ImitorAudioVisualizer* view = soundVisualizer.Get(); view && referenceSound) {
    view->SetClip(referenceSound);
    view->SetProgress(1);
  }
  co_await engine::WaitWhile([this] {
    ImitorRecordingManager* r = recordingManager.Get();
    return r && (r->CurrentState() == ImitorRecordingState::Countdown ||
                 r->CurrentState() == ImitorRecordingState::Recording);
  });
}

}  // namespace hummbox::match
