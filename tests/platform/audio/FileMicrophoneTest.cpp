// A sound file as a bot's microphone: mixed down to mono, looped, and read at the microphone's
// own frequency; files that are not sounds are refused with a reason.
#include <gtest/gtest.h>

#include "platform/audio/FileMicrophone.h"
#include "tests/platform/audio/SoundFiles.h"

namespace hummbox::audio {
namespace {

TEST(FileMicrophone, MixesToMonoLoopsAndFollowsTheMicrophoneFrequency) {
  fixtures::TempFolder folder("filemic");
  // Stereo, 8 frames at 8 kHz: left rises, right is its negative plus 0.5, so mono is 0.25.
  std::vector<float> samples;
  for (int f = 0; f < 8; ++f) {
    float left = static_cast<float>(f) / 16.0f;
    samples.push_back(left);
    samples.push_back(0.5f - left);
  }
  fixtures::WriteSound(folder / "two.wav", AudioType::WAV, samples, 2, 8000);
  auto fed = FileMicrophone::Load(folder / "two.wav");
  ASSERT_TRUE(fed);
  EXPECT_EQ(fed->frames(), 8u);
  EXPECT_EQ(fed->frequency(), 8000);
  auto fn = fed->Function();
  for (std::int64_t frame : {0, 3, 7, 8, 15, 1000}) EXPECT_NEAR(fn(frame, 8000), 0.25f, 1e-3f) << frame;

  // A mono ramp read at twice its rate: every file frame is heard twice, then it starts over.
  std::vector<float> ramp = {0.0f, 0.1f, 0.2f, 0.3f};
  fixtures::WriteSound(folder / "ramp.wav", AudioType::WAV, ramp, 1, 8000);
  auto slow = FileMicrophone::Load(folder / "ramp.wav");
  ASSERT_TRUE(slow);
  const std::vector<float> heard = {0.0f, 0.0f, 0.1f, 0.1f, 0.2f, 0.2f, 0.3f, 0.3f, 0.0f};
  for (std::size_t f = 0; f < heard.size(); ++f)
    EXPECT_NEAR(slow->SampleAt(static_cast<std::int64_t>(f), 16000), heard[f], 1e-3f) << f;
  EXPECT_EQ(slow->SampleAt(0, 0), 0.0f);
}

TEST(FileMicrophone, RefusesWhatIsNotASound) {
  fixtures::TempFolder folder("filemic-bad");
  fixtures::WriteBytes(folder / "notes.txt", "la la la");
  fixtures::WriteBytes(folder / "broken.wav", "RIFF....WAVEfmt nonsense");
  for (const char* file : {"notes.txt", "broken.wav", "missing.ogg"}) {
    std::string error;
    EXPECT_EQ(FileMicrophone::Load(folder / file, &error), nullptr) << file;
    EXPECT_FALSE(error.empty()) << file;
  }
}

}  // namespace
}  // namespace hummbox::audio
