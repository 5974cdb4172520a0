/*
 * Runs one take as a state machine: arm, count down, capture, trim, hand over. BeginRecordingPhase
 * comes first, because it stores the reference clip and countdown length that BeginPlayerCountdown
 * relies on; Update then drives the countdown and the capture frame by frame.
 * FinishCurrentRecording swaps the raw capture for the trimmed take in the same handle, and
 * SaveRecordingToLocalPlayer passes it on. Failures on the way also end in FinishRecordingPhase,
 * so a listener waiting for completion is not left hanging. StopCurrentProcess instead drops the
 * take and goes back to Waiting without a completion event.
 */
#include "match/ImitorRecordingManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "match/DesignerMinimum.h"
#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorVotingManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Device.h"
#include "platform/engine/Log.h"
#include "platform/engine/Text.h"

namespace hummbox::match {

using audio::AudioClip;
using engine::text::Format;

namespace {
// The default microphone device.
constexpr std::string_view kDefaultMicrophone{};
// The microphone of the recorder's own device (also while that device is torn down).
audio::AudioSystem* MicrophoneOf(engine::Device& device) { return audio::AudioSystem::Find(device); }
}  // namespace

float ImitorRecordingManager::RemainingTime() const {
  // FinishRecordingPhase clears the elapsed time but keeps recordingDuration_, so after a 5 s take
  // the subtraction alone would report 5 s left again.
  if (state_ != ImitorRecordingState::Recording) return 0;
  return std::max(0.0f, recordingDuration_ - recordingElapsed_);
}

void ImitorRecordingManager::Awake() {
  constexpr std::string_view tag = "[ImitorRecordingManager] ";
  DesignerMinimum::Enforce(device().log(), tag, "sampleRate", sampleRate, 1);
  DesignerMinimum::Enforce(device().log(), tag, "absoluteMaximumRecordingDuration", absoluteMaximumRecordingDuration,
                           1.0f);
  // A fresh recorder already holds Waiting, so this raises no StateChanged.
  SetState(ImitorRecordingState::Waiting);
}

void ImitorRecordingManager::Update() {
  if (state_ == ImitorRecordingState::Countdown)
    UpdateCountdown();
  else if (state_ == ImitorRecordingState::Recording)
    UpdateRecording();
}

void ImitorRecordingManager::OnDestroy() { StopCurrentProcess(); }

void ImitorRecordingManager::SetState(ImitorRecordingState state) {
  if (state_ == state) return;
  // Stored before the event, so a listener that reads CurrentState sees the new state.
  state_ = state;
  StateChanged.Invoke(state);
}

void ImitorRecordingManager::BeginRecordingPhase(AudioClip* clip, float preRollDuration) {
  // Must run before the new clip is stored, since it resets referenceClip and destroys a take left
  // from an earlier phase.
  StopCurrentProcess();
  referenceClip = clip;
  recordingElapsed_ = recordingDuration_ = recordingTimer = 0;
  recordingStarted = false;
  isComplete_ = false;
  // A negative pre-roll becomes 0. The value is written directly, so CountdownChanged is not
  // raised here.
  countdownDuration = countdownRemaining_ = std::max(0.0f, preRollDuration);
  if (!clip) {
    engine::LogWarning("[ImitorRecordingManager] Cannot begin recording because the reference clip is null.");
    // Without a reference there is no length to record, so the phase completes at once with no
    // take.
    FinishRecordingPhase();
    return;
  }
  if (auto* view = audioVisualizer.Get()) {
    view->Clear();
    view->SetProgress(0);
    view->SetProgressVisible(true);
  }
  SetState(ImitorRecordingState::Waiting);
}

void ImitorRecordingManager::BeginPlayerCountdown() {
  // A phase that has already ended, for instance over a null clip, stays closed until
  // BeginRecordingPhase reopens it.
  if (isComplete_) return;
  if (!referenceClip) {
    engine::LogWarning("[ImitorRecordingManager] Cannot begin countdown because reference clip is null.");
    FinishRecordingPhase();
    return;
  }
  recordingElapsed_ = recordingDuration_ = recordingTimer = 0;
  countdownElapsed_ = 0;
  // No frame has number -1, so the UpdateCountdown call below can take its step in this very
  // frame.
  countdownSteppedFrame_ = -1;
  SetCountdownRemaining(countdownDuration);
  if (auto* view = audioVisualizer.Get()) {
    view->Clear();
    view->SetProgress(0);
    view->SetProgressVisible(true);
  }
  // The state has to change first: UpdateCountdown returns at once outside Countdown.
  SetState(ImitorRecordingState::Countdown);
  UpdateCountdown();
}

void ImitorRecordingManager::SetCountdownRemaining(float seconds) {
  const float remaining = std::clamp(seconds, 0.0f, countdownDuration);
  if (remaining == countdownRemaining_) return;
  countdownRemaining_ = remaining;
  CountdownChanged.Invoke(remaining);
}

void ImitorRecordingManager::UpdateCountdown() {
  if (state_ != ImitorRecordingState::Countdown) return;
  const std::int64_t frame = device().time().frameCount();
  // BeginPlayerCountdown and Update can both arrive here in one frame; without this check that
  // frame's delta would be counted twice.
  if (frame == countdownSteppedFrame_) return;
  countdownSteppedFrame_ = frame;
  // The frame after the last step (or this one, for a countdown of 0) starts the take.
  if (countdownElapsed_ >= countdownDuration) {
    SetCountdownRemaining(0);
    StartRecording();
    return;
  }
  // With a 1 s countdown and 0.4 s frames, elapsed goes 0.4, 0.8, 1.2 and remaining 0.6, 0.2, 0;
  // the fourth frame starts the take.
  countdownElapsed_ += device().time().deltaTime();
  SetCountdownRemaining(std::max(0.0f, countdownDuration - countdownElapsed_));
}

void ImitorRecordingManager::StartRecording() {
  // Guards against a second start, which would replace the handle to a running capture.
  if (recordingStarted || state_ == ImitorRecordingState::Recording || state_ == ImitorRecordingState::Complete)
    return;
  AudioClip* reference = referenceClip.Get();
  if (!reference) {
    engine::LogWarning("[ImitorRecordingManager] Cannot start recording because reference clip is null.");
    FinishRecordingPhase();
    return;
  }
  if (audio::AudioSystem::Of(device()).MicrophoneDevices().empty()) {
    engine::LogError("[ImitorRecordingManager] No microphone was found.");
    FinishRecordingPhase();
    return;
  }
  float d = reference->length();
  recordingDuration_ = d;
  if (d <= 0) {
    engine::LogWarning("[ImitorRecordingManager] Reference clip has an invalid duration.");
    FinishRecordingPhase();
    return;
  }
  if (d > absoluteMaximumRecordingDuration) {
    engine::LogWarning(Format("[ImitorRecordingManager] Reference duration {0:0.00}s exceeds ", d) +
                       "the maximum allowed recording duration " +
                       Format("{0:0.00}s.", absoluteMaximumRecordingDuration));
    d = absoluteMaximumRecordingDuration;
    recordingDuration_ = d;
  }
  // Rounds up and adds a spare second, so the non-looping buffer outlasts the take: 2.3 s asks for
  // 4 s, 30 s for 31 s.
  int captureSeconds = std::max(1, static_cast<int>(std::ceil(d)) + 1);
  AudioClip* capture = audio::AudioSystem::Of(device()).StartMicrophone(kDefaultMicrophone, false, captureSeconds, sampleRate);
  if (!capture) {
    engine::LogError("[ImitorRecordingManager] Microphone.Start failed to start the microphone.");
    FinishRecordingPhase();
    return;
  }
  currentRecording = capture;
  recordingStarted = true;
  recordingTimer = recordingElapsed_ = countdownRemaining_ = 0;
  if (auto* view = audioVisualizer.Get()) {
    view->SetRecording(capture, d);
    view->SetProgress(0);
    view->SetProgressVisible(true);
  }
  // Raised once clip, duration and timers are set, because StateChanged listeners such as the HUD
  // read them immediately.
  SetState(ImitorRecordingState::Recording);
  if (ImitorGameManager* gm = gameManager.Get())
    if (ImitorPlayer* local = gm->GetLocalPlayer()) local->PlaySingingAnimation();
  engine::LogInfo(std::string("[ImitorRecordingManager] Local microphone recording started. ") +
                  Format("Duration: {0:0.00}s", d));
}

void ImitorRecordingManager::UpdateRecording() {
  recordingTimer += device().time().deltaTime();
  // The raw timer may overshoot on the last frame; the public value stops at the duration, so
  // progress ends at exactly 1.
  recordingElapsed_ = std::min(recordingTimer, recordingDuration_);
  audio::AudioSystem* mic = MicrophoneOf(device());
  int position = mic && mic->IsMicrophoneRecording(kDefaultMicrophone) ? mic->MicrophonePosition(kDefaultMicrophone) : 0;
  float progress = recordingDuration_ > 0 ? std::clamp(recordingElapsed_ / recordingDuration_, 0.0f, 1.0f) : 1.0f;
  if (auto* view = audioVisualizer.Get()) view->UpdateRecording(currentRecording.Get(), position, progress);
  // Elapsed game time decides the stop, not the microphone position.
  if (recordingElapsed_ >= recordingDuration_) FinishCurrentRecording();
}

void ImitorRecordingManager::FinishCurrentRecording() {
  if (state_ != ImitorRecordingState::Recording) return;
  if (ImitorGameManager* gm = gameManager.Get())
    if (ImitorPlayer* local = gm->GetLocalPlayer()) local->StopSingingAnimation();
  int p = 0;
  audio::AudioSystem* mic = MicrophoneOf(device());
  if (mic && mic->IsMicrophoneRecording(kDefaultMicrophone)) {
    // The position is read before the microphone ends, while the capture is still running.
    p = mic->MicrophonePosition(kDefaultMicrophone);
    mic->EndMicrophone(kDefaultMicrophone);
  }
  float product = recordingDuration_ * static_cast<float>(sampleRate);
  auto expected = static_cast<std::int32_t>(engine::text::RoundHalfToEven(static_cast<double>(product)));
  // For 2.5 s at 44100 Hz, expected is 110250 frames. A position of 112000 keeps 110250, one of
  // 100000 keeps 100000, and 0 counts as unknown and falls back to 110250.
  int keep = p > 0 ? std::min(p, expected) : expected;
  AudioClip* take = TrimRecording(currentRecording.Get(), keep);
  // TrimRecording has destroyed the capture, so the handle must move to the take even when that is
  // null; the save step then reports the missing take.
  currentRecording = take;
  if (take)
    if (auto* view = audioVisualizer.Get()) {
      view->SetRecording(take);
      view->SetProgress(1);
    }
  SaveRecordingToLocalPlayer();
}

AudioClip* ImitorRecordingManager::TrimRecording(AudioClip* sourceClip, int samplePosition) {
  if (!sourceClip) return nullptr;
  int frames = samplePosition <= 0 ? 1 : std::min(samplePosition, sourceClip->samples());
  int channels = std::max(1, sourceClip->channels());
  std::int64_t ticks = engine::Device::Current().wallClock().LocalTicks();
  AudioClip* trimmed = AudioClip::Create(Format("ImitorRecording_{0}", ticks), frames, channels,
                                         sourceClip->frequency(), false);
  // The kept samples are copied once, straight from the capture into the take.
  if (trimmed) trimmed->SetData(sourceClip->data().first(trimmed->data().size()), 0);
  // The source goes even when creating the new clip failed, so callers must not touch it
  // afterwards.
  AudioClip::Destroy(sourceClip);
  return trimmed;
}

void ImitorRecordingManager::SaveRecordingToLocalPlayer() {
  ImitorGameManager* gm = gameManager.Get();
  if (!gm) {
    engine::LogError("[ImitorRecordingManager] GameManager is not assigned.");
    // The take has not been handed over yet, so the recorder still has to destroy it.
    DestroyCurrentRecording();
    FinishRecordingPhase();
    return;
  }
  ImitorPlayer* local = gm->GetLocalPlayer();
  if (!local) {
    engine::LogError("[ImitorRecordingManager] Local ImitorPlayer was not found.");
    DestroyCurrentRecording();
    FinishRecordingPhase();
    return;
  }
  AudioClip* take = currentRecording.Get();
  if (!take) {
    engine::LogError("[ImitorRecordingManager] Current recording is null.");
    FinishRecordingPhase();
    return;
  }
  local->SetRecording(take);
  bool uploaded = false;
  if (ImitorVotingManager* voting = votingManager.Get())
    uploaded = voting->UploadLocalRecording(local->PlayerIndex(), take);
  else
    engine::LogError("[ImitorRecordingManager] VotingManager is not assigned.");
  std::string details = Format("Player: {0}, ", local->PlayerIndex() + 1) + Format("Duration: {0:0.00}s", take->length());
  // Only a take that went out is reported as uploaded; a refused one is still kept locally.
  if (uploaded)
    engine::LogInfo("[ImitorRecordingManager] Recording saved and uploaded. " + details);
  else
    engine::LogWarning("[ImitorRecordingManager] Recording saved but not uploaded. " + details);
  // Forgets the clip without destroying it. If the handle stayed set, the next StopCurrentProcess
  // would destroy the take the player now holds.
  currentRecording.Reset();
  FinishRecordingPhase();
}

void ImitorRecordingManager::FinishRecordingPhase() {
  StopMicrophone();
  recordingStarted = false;
  // Set before the events, so listeners to StateChanged and RecordingCompleted already find
  // IsComplete true. RecordingCompleted fires on each call, even if the state was Complete before.
  isComplete_ = true;
  recordingElapsed_ = countdownRemaining_ = 0;
  SetState(ImitorRecordingState::Complete);
  RecordingCompleted.Invoke();
  engine::LogInfo("[ImitorRecordingManager] Local recording phase complete.");
}

void ImitorRecordingManager::StopCurrentProcess() {
  // The microphone ends before its clip is destroyed, so that it is not left capturing into a clip
  // that is gone.
  StopMicrophone();
  recordingStarted = false;
  DestroyCurrentRecording();
  if (auto* view = audioVisualizer.Get()) view->Clear();
  referenceClip.Reset();
  recordingTimer = recordingElapsed_ = recordingDuration_ = countdownRemaining_ = 0;
  isComplete_ = false;
  SetState(ImitorRecordingState::Waiting);
}

void ImitorRecordingManager::DestroyCurrentRecording() {
  AudioClip::Destroy(currentRecording.Get());
  currentRecording.Reset();
}

void ImitorRecordingManager::StopMicrophone() {
  audio::AudioSystem* mic = MicrophoneOf(device());
  // Does nothing when no capture runs, so FinishRecordingPhase can call it after
  // FinishCurrentRecording has already ended the microphone.
  if (mic && mic->IsMicrophoneRecording(kDefaultMicrophone)) mic->EndMicrophone(kDefaultMicrophone);
}

}  // namespace hummbox::match
