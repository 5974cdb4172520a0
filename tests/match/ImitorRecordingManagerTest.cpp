// The local recorder on its own: the take's length, the cap, and a device without a microphone.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tests/support/GameParty.h"

namespace hummbox::match::test {
namespace {

using testing::GameParty;

TEST(ImitorRecordingManager, TakeKeepsTheReferenceLengthCappedAndNeverMore) {
  struct Case {
    const char* what;
    float referenceSeconds;
    std::optional<int> micPosition;  // none: the microphone follows the clock
    int minFrames, maxFrames;
    bool capWarning;
  };
  const Case cases[] = {
      {"2.5 s, the microphone at 0: the expected count", 2.5f, 0, 110250, 110250, false},
      {"2.5 s, the microphone past the end: the expected count", 2.5f, 4 * 44100, 110250, 110250, false},
      {"2.5 s, the microphone following the clock: what it wrote", 2.5f, std::nullopt, 109000, 110250, false},
      {"45 s: capped at 30 s", 45.0f, 31 * 44100, 1323000, 1323000, true},
  };
  for (const Case& c : cases) {
    GameParty party(1);
    ASSERT_TRUE(party.StartWithPlayers()) << c.what;
    party.mic(0).SetPresetPosition(c.micPosition);
    audio::AudioClip* reference = party.On(0, [&] {
      return audio::AudioClip::Create("reference", static_cast<int>(c.referenceSeconds * 44100), 1, 44100);
    });
    ImitorRecordingManager* recorder = party.recorder(0);
    party.On(0, [&] {
      recorder->BeginRecordingPhase(reference, 0);
      recorder->StartRecording();
    });
    ASSERT_EQ(recorder->CurrentState(), ImitorRecordingState::Recording) << c.what;
    ASSERT_TRUE(party.Run([&] { return recorder->IsComplete(); }, 40)) << c.what;
    audio::AudioClip* take = party.localPlayer(0)->Recording();
    ASSERT_NE(take, nullptr) << c.what;
    EXPECT_GE(take->samples(), c.minFrames) << c.what;
    EXPECT_LE(take->samples(), c.maxFrames) << c.what;
    EXPECT_EQ(recorder->RecordingDuration(), c.capWarning ? 30.0f : c.referenceSeconds) << c.what;
    EXPECT_EQ(party.dev(0).log().Contains("[ImitorRecordingManager] Reference duration 45.00s exceeds the maximum "
                                          "allowed recording duration 30.00s."),
              c.capWarning)
        << c.what;
  }
}

TEST(ImitorRecordingManager, NoMicrophoneCompletesThePhaseWithoutATake) {
  std::vector<ImitorRecordingState> states;  // outlives the recorder, which reports Waiting as it goes
  GameParty party(1);
  ASSERT_TRUE(party.StartWithPlayers());
  party.mic(0).SetDevices({});
  audio::AudioClip* reference = party.On(0, [&] { return audio::AudioClip::Create("reference", 44100, 1, 44100); });
  ImitorRecordingManager* recorder = party.recorder(0);
  recorder->StateChanged.Subscribe([&](ImitorRecordingState s) { states.push_back(s); });
  party.On(0, [&] {
    recorder->BeginRecordingPhase(reference, 0);
    recorder->BeginPlayerCountdown();
    recorder->StartRecording();
  });
  EXPECT_TRUE(recorder->IsComplete());
  EXPECT_EQ(states, (std::vector<ImitorRecordingState>{ImitorRecordingState::Countdown, ImitorRecordingState::Complete}));
  EXPECT_EQ(party.localPlayer(0)->Recording(), nullptr);
  EXPECT_TRUE(party.dev(0).log().Contains("[ImitorRecordingManager] No microphone was found."));
  EXPECT_EQ(recorder->RemainingTime(), 0.0f);
}

// The countdown runs in the recorder: once begun it counts down frame by frame, tells each new
// value, and starts the take when it runs out, with no caller stepping it.
TEST(ImitorRecordingManager, TheCountdownRunsByItselfAndStartsTheTake) {
  GameParty party(1);
  ASSERT_TRUE(party.StartWithPlayers());
  audio::AudioClip* reference = party.On(0, [&] { return audio::AudioClip::Create("reference", 44100, 1, 44100); });
  ImitorRecordingManager* recorder = party.recorder(0);
  std::vector<float> told;
  recorder->CountdownChanged.Subscribe([&](float s) { told.push_back(s); });
  party.On(0, [&] {
    recorder->BeginRecordingPhase(reference, 0.5f);
    recorder->BeginPlayerCountdown();
  });
  EXPECT_EQ(recorder->CurrentState(), ImitorRecordingState::Countdown);
  ASSERT_TRUE(party.Run([&] { return recorder->CurrentState() != ImitorRecordingState::Countdown; }, 2));
  EXPECT_EQ(recorder->CurrentState(), ImitorRecordingState::Recording);
  ASSERT_GE(told.size(), 3u);
  EXPECT_NEAR(told.front(), 0.5f, 0.02f);  // the first step is taken in the frame it begins
  EXPECT_EQ(told.back(), 0.0f);
  EXPECT_TRUE(std::is_sorted(told.rbegin(), told.rend()));
  ASSERT_TRUE(party.Run([&] { return recorder->IsComplete(); }, 3));
  EXPECT_NE(party.localPlayer(0)->Recording(), nullptr);
}

// A reference clip destroyed before the take leaves nothing to record: the device ends its phase
// and reports, on a later frame, instead of starting the timeline again and again in one frame.
TEST(ImitorRecordingManager, ADestroyedReferenceEndsTheSequenceWithAReport) {
  GameParty party(1);
  party.UseReferenceSounds({1, 1, 1, 1, 1});
  ASSERT_TRUE(party.StartWithPlayers());
  ImitorGameManager* controller = party.controller(0);
  ImitorRecordingManager* recorder = party.recorder(0);
  party.On(0, [&] { controller->BeginRecordingClientRpc(0, 0); });
  ASSERT_TRUE(party.Run([&] { return recorder->CurrentState() == ImitorRecordingState::Recording; }, 5));
  party.On(0, [&] {
    audio::AudioClip::Destroy(controller->CurrentSound());
    recorder->StopCurrentProcess();  // back to Waiting, not complete: the sequence tries again
  });
  ASSERT_TRUE(party.Run([&] { return recorder->IsComplete(); }, 2));
  EXPECT_EQ(party.localPlayer(0)->Recording(), nullptr);
}

}  // namespace
}  // namespace hummbox::match::test
