// The real SDL2 backends, run on SDL's "disk" driver (which plays into a file and records from
// one) and its "dummy" driver, so no sound card is needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/SdlAudio.h"
#include "platform/engine/Party.h"
#include "tests/platform/audio/SoundFiles.h"

using namespace hummbox;
using namespace hummbox::audio;

namespace {

// Steps a real-time device until `done` holds or `seconds` of wall time pass.
bool RunFor(engine::Device& device, double seconds, const std::function<bool()>& done) {
  // The steady clock cannot be set back or forward, so a change of the system time neither cuts
  // the wait short nor stretches it.
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < until) {
    device.Step();
    // An empty `done` is allowed: the device is then stepped for the whole time and the result is
    // false.
    if (done && done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// Takes the bytes as raw floats in the machine's own byte order. The division drops an incomplete
// float at the end, and the copy avoids reading a char buffer through a float pointer.
std::vector<float> ReadFloats(const std::filesystem::path& file) {
  std::string bytes = fixtures::ReadBytes(file);
  std::vector<float> out(bytes.size() / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

// Frequency and channel count stay at their defaults. The disk playback test counts on these being
// 48 kHz and stereo, as it expects no resampling and two samples per frame.
AudioConfig Sdl(const char* driver, AudioConfig::Output output, AudioConfig::Capture capture) {
  AudioConfig c;
  c.output = output;
  c.capture = capture;
  c.sdlDriver = driver;
  c.mixAheadSeconds = 0.2f;  // generous, so a busy test machine never starves the card
  return c;
}

TEST(SdlBackend, ADecodedFilePlayedIntoTheDiskDriverComesOutSampleForSample) {
  fixtures::TempFolder dir("sdl-play");
  std::vector<float> tone(12000);  // 0.25 s at 48 kHz, never silent
  // Values stay between 0.1 and 0.5, so a zero in the driver's file cannot belong to the tone and
  // the search for its start is unambiguous.
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f + 0.2f * std::sin(0.05f * static_cast<float>(i));
  fixtures::WriteSound(dir / "tone.wav", AudioType::WAV, tone, 1, 48000);
  ::setenv("SDL_DISKAUDIOFILE", (dir / "out.raw").c_str(), 1);

  std::vector<float> played;
  {
    engine::Device device;
    // The output path must be in the environment before this, because the disk driver looks it up
    // when it is opened.
    AudioSystem& audio =
        AudioSystem::Install(device, Sdl("disk", AudioConfig::Output::Sdl, AudioConfig::Capture::Synthetic));
    // A failed open falls back to the null output without throwing, so the kind has to be checked
    // or the test would go on with no file being written.
    ASSERT_EQ(audio.outputKind(), AudioConfig::Output::Sdl) << audio.outputError();
    engine::DeviceScope scope(device);
    std::string error;
    AudioClip* clip = AudioDecoder::Load(dir / "tone.wav", AudioType::WAV, &error);
    ASSERT_NE(clip, nullptr) << error;
    // Copied because the comparison comes after the device has closed. The decoded samples are the
    // reference, not `tone`, as the 16-bit file has already rounded those.
    played.assign(clip->data().begin(), clip->data().end());
    auto* source = device.CreateObject("Speaker")->AddComponent<AudioSource>();
    source->SetClip(clip);
    source->Play();
    ASSERT_TRUE(RunFor(device, 5, [&] { return !source->isPlaying(); }));
    // The source ends when its last samples are mixed, up to 0.2 s ahead of the card, so half a
    // second more is enough to play them.
    RunFor(device, 0.5, nullptr);  // let the card drain the queue
  }                                // the device closes, the driver's file is complete

  std::vector<float> out = ReadFloats(dir / "out.raw");
  std::size_t start = 0;
  while (start < out.size() && out[start] == 0) ++start;
  ASSERT_GE(out.size(), start + 2 * played.size()) << "the driver wrote too little";
  // Each mono sample appears twice, left then right: frame 10 sits at start + 20 and start + 21.
  // Exact equality holds because clip and output share one rate.
  for (std::size_t i = 0; i < played.size(); ++i) {
    ASSERT_EQ(out[start + 2 * i], played[i]) << "left, frame " << i;
    ASSERT_EQ(out[start + 2 * i + 1], played[i]) << "right, frame " << i;
  }
  EXPECT_EQ(out[start + 2 * played.size()], 0.0f);  // and then silence
}

TEST(SdlBackend, TheDiskDriversInputFileArrivesInTheCaptureClip) {
  fixtures::TempFolder dir("sdl-capture");
  std::vector<float> spoken(4000);  // 0.5 s at 8 kHz
  // Counts from 1, so no sample is zero and all differ; a lost, repeated or shifted frame shows up
  // at its index.
  for (std::size_t i = 0; i < spoken.size(); ++i) spoken[i] = static_cast<float>(i + 1) / 8000;
  fixtures::WriteBytes(dir / "in.raw", std::string(reinterpret_cast<const char*>(spoken.data()), spoken.size() * 4));
  ::setenv("SDL_DISKAUDIOFILEIN", (dir / "in.raw").c_str(), 1);

  engine::Device device;
  AudioSystem::Install(device, Sdl("disk", AudioConfig::Output::Null, AudioConfig::Capture::Sdl));
  engine::DeviceScope scope(device);
  ASSERT_FALSE(Microphone::devices().empty());
  AudioClip* clip = Microphone::Start("", false, 2, 8000);
  ASSERT_NE(clip, nullptr) << device.log().Lines(engine::LogLevel::Error).back();
  ASSERT_TRUE(RunFor(device, 5, [] { return Microphone::GetPosition("") >= 2000; }));
  // Capture runs on in real time and may have passed the end of the input file. The cap keeps the
  // comparison within the 4000 samples that `spoken` holds.
  int heard = std::min(Microphone::GetPosition(""), 4000);
  std::vector<float> got(static_cast<std::size_t>(heard));
  ASSERT_TRUE(clip->GetData(got, 0));
  for (int i = 0; i < heard; ++i) ASSERT_EQ(got[i], spoken[i]) << "frame " << i;
  Microphone::End("");
  AudioClip::Destroy(clip);
}

TEST(SdlBackend, TheDummyDriverOpensBothDirectionsAndTimeRunsOnTheCard) {
  engine::Device device;
  AudioSystem& audio = AudioSystem::Install(device, Sdl("dummy", AudioConfig::Output::Sdl, AudioConfig::Capture::Sdl));
  ASSERT_EQ(audio.outputKind(), AudioConfig::Output::Sdl) << audio.outputError();
  // Nothing is installed on this one; asking for its audio system yields null output and a
  // synthetic microphone, whatever the other device uses.
  engine::Device bot;  // a headless device beside the real one
  EXPECT_EQ(AudioSystem::Of(bot).outputKind(), AudioConfig::Output::Null);
  EXPECT_NE(AudioSystem::Of(bot).syntheticMicrophone(), nullptr);
  engine::DeviceScope scope(device);
  // Ten seconds outlast the 5 s limit below, so the source must still be playing afterwards.
  AudioClip* clip = AudioClip::Create("long", 48000 * 10, 1, 48000);
  auto* source = device.CreateObject("Speaker")->AddComponent<AudioSource>();
  source->SetClip(clip);
  source->Play();
  AudioClip* capture = Microphone::Start("", false, 2, 16000);
  ASSERT_NE(capture, nullptr);
  // No party steps this device, so both values move with real time. 1600 samples are 0.1 s at 16
  // kHz.
  EXPECT_TRUE(RunFor(device, 5, [&] { return source->time() > 0.3f && Microphone::GetPosition("") > 1600; }));
  EXPECT_TRUE(source->isPlaying());
  AudioClip::Destroy(capture);
}

TEST(SdlBackend, AnUnknownDriverFallsBackToSilentPlaybackAndNoMicrophone) {
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  AudioSystem& audio =
      AudioSystem::Install(device, Sdl("no-such-driver", AudioConfig::Output::Sdl, AudioConfig::Capture::Sdl));
  EXPECT_EQ(audio.outputKind(), AudioConfig::Output::Null);
  EXPECT_FALSE(audio.outputError().empty());
  EXPECT_TRUE(device.log().ContainsPrefix("[Audio] No sound output ("));
  engine::DeviceScope scope(device);
  EXPECT_TRUE(Microphone::devices().empty());
  EXPECT_EQ(Microphone::Start("", false, 1, 8000), nullptr);

  // The game still runs on time without a card.
  auto* source = device.CreateObject("Speaker")->AddComponent<AudioSource>();
  source->SetClip(AudioClip::Create("c", 8000, 1, 8000));
  source->Play();
  // 30 frames of the party's clock are 0.5 s, half of the clip.
  party.StepFrames(30);
  EXPECT_NEAR(source->time(), 0.5f, 1e-4);
}

}  // namespace
