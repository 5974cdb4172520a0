// ImitorRecordingManager: the local recorder of one device. For each round it arms, counts down,
// records a microphone take as long as the reference sound (capped), trims it, hands it to the
// local player object and to the upload, and ends the phase in Complete, with or without a take.
// The match controller's per-device sequence (LocalRecordingSequence) starts each step; the
// countdown then runs here, frame by frame, and starts the take when it ends. Callers follow it
// through its state and events (StateChanged, CountdownChanged, RecordingCompleted); the game
// screen reads its state, countdown and remaining time.
//
// Ownership: the recorder owns the capture clip and the trimmed take until the hand-over; after
// it the local player object owns the take and the recorder forgets it.
//
// Needs: platform/audio (microphone, clips), the match controller, the local player object, the
// voting manager (upload) and, optionally, the recording waveform view.
#pragma once

#include <cstdint>

#include "platform/audio/AudioClip.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/engine/Object.h"

namespace hummbox::match {

class ImitorAudioVisualizer;
class ImitorGameManager;
class ImitorVotingManager;

enum class ImitorRecordingState : std::int32_t { Waiting = 0, Countdown = 1, Recording = 2, Complete = 3 };

class ImitorRecordingManager : public engine::Component {
 public:
  // Designer-set.
  engine::Handle<ImitorGameManager> gameManager;         // finds the local player object
  engine::Handle<ImitorAudioVisualizer> audioVisualizer; // optional live and finished waveform
  engine::Handle<ImitorVotingManager> votingManager;     // receives the finished take
  std::int32_t sampleRate = 44100;                       // microphone rate, Hz (at least 1)
  float absoluteMaximumRecordingDuration = 30;           // safety cap in seconds (at least 1)

  bool IsComplete() const { return isComplete_; }
  ImitorRecordingState CurrentState() const { return state_; }
  float RecordingElapsed() const { return recordingElapsed_; }
  float RecordingDuration() const { return recordingDuration_; }
  float CountdownRemaining() const { return countdownRemaining_; }
  float CountdownDuration() const { return countdownDuration; }
  float RemainingTime() const;

  engine::Event<ImitorRecordingState> StateChanged;
  engine::Event<float> CountdownChanged;  // the seconds left, whenever they change
  engine::Event<> RecordingCompleted;

  void BeginRecordingPhase(audio::AudioClip* clip, float preRollDuration);
  // Enters Countdown and takes its first step in this frame; a countdown of 0 starts at once.
  void BeginPlayerCountdown();
  void SetCountdownRemaining(float seconds);
  // One frame of the countdown (each frame while in Countdown): when it has run out, the take
  // starts.
  void UpdateCountdown();
  void StartRecording();
  void UpdateRecording();
  void FinishCurrentRecording();
  // A new clip with the first `samplePosition` frames (at least 1) of `sourceClip`; destroys the
  // source. None for a missing source.
  static audio::AudioClip* TrimRecording(audio::AudioClip* sourceClip, int samplePosition);
  void SaveRecordingToLocalPlayer();
  void FinishRecordingPhase();
  void StopCurrentProcess();
  void DestroyCurrentRecording();
  void StopMicrophone();
  void SetState(ImitorRecordingState state);

 protected:
  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  engine::Handle<audio::AudioClip> referenceClip;
  engine::Handle<audio::AudioClip> currentRecording;
  float recordingTimer = 0;
  float countdownDuration = 0;
  float countdownElapsed_ = 0;
  std::int64_t countdownSteppedFrame_ = -1;  // one step a frame, whoever asks first
  bool recordingStarted = false;

  bool isComplete_ = false;
  ImitorRecordingState state_ = ImitorRecordingState::Waiting;
  float recordingElapsed_ = 0;
  float recordingDuration_ = 0;
  float countdownRemaining_ = 0;
};

}  // namespace hummbox::match
