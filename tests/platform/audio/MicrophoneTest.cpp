/*
 * Records through the static Microphone calls from a synthetic device whose input is a function or
 * a file, so a test can work out what each captured sample must be. The party's clock sets the
 * pace: the write position is the time since the start frame multiplied by the capture rate. The
 * calls take a device name and no engine device, so each test keeps a DeviceScope open for its
 * phone. Start hands out a clip that fills while frames are stepped, and the caller destroys it.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/SyntheticMicrophone.h"
#include "platform/engine/Party.h"
#include "tests/platform/audio/SoundFiles.h"

using namespace hummbox;
using namespace hummbox::audio;

namespace {

// Members build on the ones above them, so their order matters. The microphone pointer is
// dereferenced unchecked, which relies on the default configuration installing a synthetic
// microphone.
struct Phone {
  engine::Party party;  // 60 frames per second
  engine::Device& device = party.AddDevice("phone");
  AudioSystem& audio = AudioSystem::Install(device);
  SyntheticMicrophone& mic = *audio.syntheticMicrophone();
  engine::DeviceScope scope{device};
};

// Frame k of the capture hears k / 10000 (so every sample tells where it came from).
float Ramp(std::int64_t frame, int) {
  // Ignores the rate, so the value depends on the frame index alone: frame 2999 gives 0.2999.
  return static_cast<float>(frame) / 10000;
}

TEST(Microphone, WritePositionFollowsTheClockAndTheClipHoldsWhatWasHeard) {
  Phone p;
  p.mic.SetFunction(Ramp);
  EXPECT_EQ(Microphone::devices(), (std::vector<std::string>{"Synthetic Microphone"}));
  // The empty name takes the default device. 4 s at 6000 Hz make the clip 24000 samples long from
  // the start, before anything is heard.
  AudioClip* clip = Microphone::Start("", false, 4, 6000);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->samples(), 24000);
  EXPECT_EQ(clip->channels(), 1);
  EXPECT_EQ(clip->frequency(), 6000);
  EXPECT_TRUE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 0);

  p.party.StepFrame();  // the frame it started in hears nothing yet
  EXPECT_EQ(Microphone::GetPosition(""), 0);
  p.party.StepFrames(30);
  EXPECT_EQ(Microphone::GetPosition(""), 3000);  // 0.5 s at 6 kHz
  // One sample more than was recorded, so that the last element shows the part of the clip still
  // untouched.
  std::vector<float> got(3001);
  ASSERT_TRUE(clip->GetData(got, 0));
  EXPECT_FLOAT_EQ(got[0], 0);
  EXPECT_FLOAT_EQ(got[2999], 0.2999f);
  EXPECT_EQ(got[3000], 0);  // not written yet

  Microphone::End("");
  EXPECT_FALSE(Microphone::IsRecording(""));
  EXPECT_EQ(Microphone::GetPosition(""), 0);
  p.party.StepFrames(10);
  ASSERT_TRUE(clip->GetData(got, 0));
  EXPECT_EQ(got[3000], 0);  // nothing more after the end; the clip stays the caller's
  AudioClip::Destroy(clip);
}

TEST(Microphone, AFullClipEndsACaptureUnlessItLoops) {
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop);
    Phone p;
    p.mic.SetFunction(Ramp);
    AudioClip* clip = Microphone::Start("", loop, 1, 6000);
    // The start frame hears nothing and the other 90 hear 9000 samples for a clip of 6000.
    // Looping, the position wraps to 3000; otherwise the capture ended when the clip was full and
    // the position reads 0.
    p.party.StepFrames(91);  // 1.5 s after the start frame
    EXPECT_EQ(Microphone::IsRecording(""), loop);
    EXPECT_EQ(Microphone::GetPosition(""), loop ? 3000 : 0);
    std::vector<float> first(1);
    ASSERT_TRUE(clip->GetData(first, 0));
    EXPECT_FLOAT_EQ(first[0], loop ? 0.6f : 0.0f);  // frame 6000 wrapped onto frame 0
  }
}

TEST(Microphone, StartFailsCleanlyWithoutAUsableDevice) {
  struct Case {
    const char* what;
    std::vector<std::string> devices;
    bool startFails;
    const char* name;
    int seconds, rate;
    const char* log;
  };
  // Each row spoils one condition and leaves the others good, so the logged reason can come from
  // that condition alone.
  for (const Case& c : {
           Case{"no devices", {}, false, "", 2, 44100, "[Microphone] There is no microphone."},
           Case{"start fails", {"Mic"}, true, "", 2, 44100, "[Microphone] The microphone did not start"},
           Case{"unknown name", {"Mic"}, false, "USB", 2, 44100, "[Microphone] No microphone named \"USB\"."},
           Case{"zero length", {"Mic"}, false, "", 0, 44100, "[Microphone] Cannot record 0 s at 44100 Hz."},
           Case{"zero rate", {"Mic"}, false, "", 2, 0, "[Microphone] Cannot record 2 s at 0 Hz."},
       }) {
    SCOPED_TRACE(c.what);
    Phone p;
    p.mic.SetDevices(c.devices);
    p.mic.SetStartFails(c.startFails);
    EXPECT_EQ(Microphone::devices(), c.devices);
    EXPECT_EQ(Microphone::Start(c.name, false, c.seconds, c.rate), nullptr);
    EXPECT_FALSE(Microphone::IsRecording(c.name));
    EXPECT_TRUE(p.device.log().ContainsPrefix(c.log)) << p.device.log().Lines(engine::LogLevel::Error).back();
  }
}

TEST(Microphone, DestroyingTheCaptureClipEndsTheCaptureAndARestartBeginsAnew) {
  Phone p;
  AudioClip* first = Microphone::Start("Synthetic Microphone", false, 2, 8000);
  p.party.StepFrames(10);
  AudioClip* second = Microphone::Start("Synthetic Microphone", false, 2, 8000);  // ends the first
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Microphone::GetPosition("Synthetic Microphone"), 0);
  // The first clip's capture is already over, so destroying it must leave the second capture
  // alone; destroying the second clip is what ends the recording.
  AudioClip::Destroy(first);
  AudioClip::Destroy(second);
  EXPECT_FALSE(Microphone::IsRecording("Synthetic Microphone"));
  // Frames after both clips are gone must neither write into them nor start the device again: the
  // count stays at the two Start calls.
  p.party.StepFrames(2);
  EXPECT_EQ(p.mic.startCount(), 2);
}

TEST(Microphone, APresetPositionOverridesTheClock) {
  Phone p;
  AudioClip* clip = Microphone::Start("", false, 2, 8000);
  p.mic.SetPresetPosition(123);
  EXPECT_EQ(Microphone::GetPosition(""), 123);
  // The clip holds 2 s × 8000 Hz = 16000 samples, and the preset is cut to that.
  p.mic.SetPresetPosition(999999);
  EXPECT_EQ(Microphone::GetPosition(""), clip->samples());  // never past the clip
  p.mic.SetPresetPosition(std::nullopt);
  // Without a preset the clock counts again: one silent start frame, then 3 × 8000 / 60 = 400
  // samples.
  p.party.StepFrames(4);
  EXPECT_EQ(Microphone::GetPosition(""), 400);
  AudioClip::Destroy(clip);
}

TEST(Microphone, AFilePlaysInAsIfSpokenAtTheCapturesRate) {
  fixtures::TempFolder dir("micfile");
  // Even frames mix to 0.125 and odd ones to 0.5. Reading 16 kHz at 8 kHz takes every second
  // frame, so 0.5 must never appear; averaging neighbours would give 0.3125 instead.
  std::vector<float> stereo;
  for (int f = 0; f < 1600; ++f) {
    stereo.push_back(f % 2 ? 0.5f : 0.25f);  // left
    stereo.push_back(f % 2 ? 0.5f : 0.0f);   // right
  }
  fixtures::WriteSound(dir / "voice.wav", AudioType::WAV, stereo, 2, 16000);  // 0.1 s

  Phone p;
  std::string error;
  EXPECT_FALSE(p.mic.SetFile(dir / "nothing.wav", &error));
  EXPECT_EQ(error, "No such audio file: nothing.wav");
  ASSERT_TRUE(p.mic.SetFile(dir / "voice.wav", &error)) << error;
  AudioClip* clip = Microphone::Start("", false, 1, 8000);
  // The first frame hears nothing, the other 12 bring 0.2 s × 8000 = 1600 samples. The file fills
  // 800 of them.
  p.party.StepFrames(13);  // 0.2 s: the whole file and silence after it
  std::vector<float> got(1600);
  ASSERT_TRUE(clip->GetData(got, 0));
  for (int i = 0; i < 800; ++i) ASSERT_NEAR(got[i], 0.125f, 1e-4) << i;  // every other frame: (0.25 + 0) / 2
  for (int i = 800; i < 1600; ++i) ASSERT_EQ(got[i], 0) << i;
  AudioClip::Destroy(clip);
}

}  // namespace
