/*
 * Checks how mixer levels in decibels become gains and how those gains act on the sound a device
 * puts out. Groups form a tree under a master, named parameters set their levels, and a source's
 * samples are scaled along its group's path before all voices are summed and clipped. The first
 * tests ask the mixer directly. The later ones play constant-level clips through a null output and
 * read the samples it kept after a party frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/audio/AudioMixer.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullOutput.h"
#include "platform/engine/Party.h"

using namespace hummbox;
using namespace hummbox::audio;

namespace {

// Headless audio at 8 kHz mono that keeps what it outputs.
AudioSystem& InstallMono8k(engine::Device& device) {
  AudioConfig config;
  // The clips in these tests are 8 kHz mono as well, so levels reach the output without a change
  // of rate or layout.
  config.frequency = 8000;
  config.channels = 1;
  // Without this there would be nothing in kept() for the tests to read.
  config.keepNullOutput = true;
  return AudioSystem::Install(device, config);
}

TEST(AudioMixer, DecibelsBecomeGainAndMinus80IsSilent) {
  struct Case {
    float db, gain;
  };
  // Gain is 10^(dB / 20), so -20 gives 0.1. The formula would still give 0.0001 at -80, but from
  // there down the gain is exactly 0; -79.9 shows that the cut does not start early. NaN also
  // counts as silence.
  for (Case c : {Case{0, 1}, Case{-6, 0.501187f}, Case{-20, 0.1f}, Case{6, 1.995262f}, Case{-79.9f, 1.0116e-4f},
                 Case{-80, 0}, Case{-100, 0}, Case{-std::numeric_limits<float>::infinity(), 0},
                 Case{std::numeric_limits<float>::quiet_NaN(), 0}}) {
    SCOPED_TRACE(c.db);
    // The tolerance scales with the gain, so the silent rows demand exactly 0.
    EXPECT_NEAR(AudioMixer::DbToGain(c.db), c.gain, c.gain * 1e-4f);
  }
}

TEST(AudioMixer, NamedParametersSetTheirGroupAndGainsMultiplyUpToTheMaster) {
  auto mixer = AudioMixer::CreateDefault();
  AudioMixerGroup* music = mixer->FindGroup("Music");
  AudioMixerGroup* ui = mixer->FindGroup("UI");
  ASSERT_TRUE(music && ui && mixer->FindGroup("SFX"));
  EXPECT_EQ(music->parent(), mixer->master());

  // Starts at 1 so that the first 0 has to come from GetFloat.
  float db = 1;
  for (const char* name : {"MasterVol", "MusicVolume", "SFXVolume", "UIVolume"}) {
    EXPECT_TRUE(mixer->GetFloat(name, db)) << name;
    EXPECT_EQ(db, 0) << name;
  }
  EXPECT_TRUE(mixer->SetFloat("MusicVolume", -6));
  EXPECT_TRUE(mixer->SetFloat("MasterVol", -6));
  // Music at -6 dB under a master at -6 dB: 0.501 * 0.501 is about 0.251. UI has only the master's
  // factor.
  EXPECT_NEAR(music->EffectiveGain(), 0.501187f * 0.501187f, 1e-5);
  EXPECT_NEAR(ui->EffectiveGain(), 0.501187f, 1e-5);

  EXPECT_FALSE(mixer->SetFloat("musicvolume", -80));  // names are exact
  EXPECT_FALSE(mixer->GetFloat("Nope", db));
  EXPECT_TRUE(mixer->GetFloat("MusicVolume", db));
  // Neither the wrongly cased write nor the failed read changed the level.
  EXPECT_EQ(db, -6);

  // Designer data may name its own parameters.
  AudioMixerGroup* voice = mixer->AddGroup("Voice", music);
  mixer->ExposeVolume("VoiceLevel", voice);
  EXPECT_TRUE(mixer->SetFloat("VoiceLevel", -80));
  EXPECT_EQ(voice->EffectiveGain(), 0);
  EXPECT_TRUE(mixer->ClearFloat("VoiceLevel"));
  // Once cleared, Voice adds no change of its own and sounds at its parent's level.
  EXPECT_NEAR(voice->EffectiveGain(), music->EffectiveGain(), 1e-6);
}

TEST(AudioMixer, GroupLevelsScaleWhatTheirSourcesPlay) {
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  AudioSystem& audio = InstallMono8k(device);
  AudioMixer& mixer = audio.mixer();

  engine::DeviceScope scope(device);
  AudioClip* tone = AudioClip::Create("tone", 8000, 1, 8000);
  // With every sample at the same level, it does not matter which one is read back.
  for (float& x : tone->mutableData()) x = 0.8f;
  auto* go = device.CreateObject("Music");
  auto* music = go->AddComponent<AudioSource>();
  music->SetOutputAudioMixerGroup(mixer.FindGroup("Music"));
  music->SetClip(tone);
  music->SetLoop(true);
  auto* ui = go->AddComponent<AudioSource>();
  ui->SetOutputAudioMixerGroup(mixer.FindGroup("UI"));
  ui->SetClip(tone);
  ui->SetLoop(true);
  ui->SetVolume(0.25f);

  // The level heard during the next frame.
  auto next = [&] {
    // Dropping the earlier output makes the last kept sample belong to this frame. The -1 for no
    // output matches none of the levels expected below, so silence and missing output stay apart.
    audio.nullOutput()->ClearKept();
    party.StepFrame();
    auto& k = audio.nullOutput()->kept();
    return k.empty() ? -1.0f : k.back();
  };
  music->Play();
  ui->Play();
  // UI adds 0.8 * 0.25 = 0.2. The sum is exactly full scale, so clipping does not distort it.
  EXPECT_NEAR(next(), 0.8f + 0.2f, 1e-6);
  mixer.SetFloat("MusicVolume", -6);
  EXPECT_NEAR(next(), 0.8f * 0.501187f + 0.2f, 1e-5);
  mixer.SetFloat("MusicVolume", -80);
  EXPECT_NEAR(next(), 0.2f, 1e-6);
  // Music goes back to full level first, so the silence that follows is due to the master alone.
  mixer.SetFloat("MusicVolume", 0);
  mixer.SetFloat("MasterVol", -80);
  EXPECT_EQ(next(), 0.0f);
  EXPECT_TRUE(music->isPlaying());  // muted by the mixer, not stopped
}

// Voices add up; what reaches the output is clipped to full scale either way, never beyond.
TEST(AudioMixer, TheMixIsClippedToFullScale) {
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  AudioSystem& audio = InstallMono8k(device);
  engine::DeviceScope scope(device);
  struct Case {
    float level;
    float heard;
  };
  // Two voices play the same level: 0.3 sums to 0.6 and passes unchanged, 0.8 to 1.6 and is
  // clipped to 1, -0.8 to -1. With 4.0 a single voice is already beyond full scale.
  for (Case c : {Case{0.3f, 0.6f}, Case{0.8f, 1.0f}, Case{-0.8f, -1.0f}, Case{4.0f, 1.0f}}) {
    AudioClip* tone = AudioClip::Create("tone", 8000, 1, 8000);
    for (float& x : tone->mutableData()) x = c.level;
    auto* go = device.CreateObject("Voices");
    for (int i = 0; i < 2; ++i) {
      auto* source = go->AddComponent<AudioSource>();
      source->SetClip(tone);
      source->Play();
    }
    audio.nullOutput()->ClearKept();
    party.StepFrame();
    const auto& kept = audio.nullOutput()->kept();
    // Without this, the loop below would pass on an empty buffer.
    ASSERT_FALSE(kept.empty());
    for (float x : kept) ASSERT_FLOAT_EQ(x, c.heard) << "two voices at " << c.level;
    // Both voices must be gone before the next row, or their level would add to its sum.
    device.DestroyImmediate(go);
  }
}

}  // namespace
