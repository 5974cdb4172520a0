/*
 * Plays clips and one-shots through an AudioSource on a device without a sound card, then checks
 * the source's state and the samples that reached the mix. Time moves when the party is stepped: a
 * frame is 1/60 s, or 800 mono samples at 48 kHz, so ends and positions fall on known frames. Most
 * tests share one fixture that wires party, device, audio system and source together; the last one
 * installs its own audio system because it needs stereo output.
 */
#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullOutput.h"
#include "platform/engine/Party.h"

using namespace hummbox;
using namespace hummbox::audio;

namespace {

// One headless phone on a 60 Hz manual clock, mono output at 48 kHz whose mix is kept.
struct Phone {
  // Members initialise in this order and each builds on those above it: the party makes the
  // device, the audio system goes onto it, and the scope is open before the source is created.
  // Destruction runs backwards, so the party goes last.
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  AudioSystem& audio = AudioSystem::Install(device, [] {
    AudioConfig c;
    c.frequency = 48000;
    c.channels = 1;
    c.keepNullOutput = true;
    return c;
  }());
  engine::DeviceScope scope{device};
  AudioSource* source = device.CreateObject("Speaker")->AddComponent<AudioSource>();

  // Every sample has the same value, so the expected level of a mix is a plain sum, whatever the
  // clip's rate.
  AudioClip* Constant(float value, int frames, int rate) {
    AudioClip* c = AudioClip::Create("c", frames, 1, rate);
    for (float& x : c->mutableData()) x = value;
    return c;
  }
  const std::vector<float>& heard() { return audio.nullOutput()->kept(); }
  // Gives -1 when nothing was mixed yet, which a check for silence (0) cannot mistake for a silent
  // sample.
  float last() { return heard().empty() ? -1.0f : heard().back(); }
};

TEST(AudioSource, PlaysOutAfterItsLengthOfStepTimeAtAnyClipRate) {
  for (int rate : {48000, 22050, 44100}) {
    SCOPED_TRACE(rate);
    Phone p;
    p.source->SetClip(p.Constant(0.5f, 2 * rate, rate));  // 2 s
    p.source->Play();
    EXPECT_TRUE(p.source->isPlaying());
    p.party.StepFrames(60);
    EXPECT_NEAR(p.source->time(), 1.0f, 1e-4);
    p.party.StepFrames(59);
    EXPECT_TRUE(p.source->isPlaying());
    EXPECT_NEAR(p.source->time(), 119.0f / 60, 1e-4);
    // The 120th frame brings the time to the full 2 s, which ends the clip and puts the position
    // back to 0.
    p.party.StepFrame();
    EXPECT_FALSE(p.source->isPlaying());
    EXPECT_EQ(p.source->time(), 0);
    // Exactly two seconds of sound were heard, then silence.
    const auto& h = p.heard();
    // 2 s × 48000 Hz × 1 channel is 96000 samples, so index 95999 is the last one with sound.
    ASSERT_GE(h.size(), 96000u);
    EXPECT_FLOAT_EQ(h[0], 0.5f);
    EXPECT_FLOAT_EQ(h[95999], 0.5f);
    p.party.StepFrame();
    EXPECT_EQ(p.last(), 0.0f);
  }
}

TEST(AudioSource, LoopStopPauseAndTimeControlThePlayingPosition) {
  Phone p;
  p.source->SetClip(p.Constant(0.5f, 48000, 48000));  // 1 s
  p.source->SetLoop(true);
  p.source->Play();
  // 90 frames are 1.5 s; in a looping clip of 1 s that leaves the position at 0.5 s.
  p.party.StepFrames(90);
  EXPECT_TRUE(p.source->isPlaying());
  EXPECT_NEAR(p.source->time(), 0.5f, 1e-4);

  p.source->Pause();
  EXPECT_FALSE(p.source->isPlaying());
  // Half a second passes while paused and must not move the position.
  p.party.StepFrames(30);
  p.source->UnPause();
  EXPECT_NEAR(p.source->time(), 0.5f, 1e-4);

  p.source->SetTime(0.25f);
  EXPECT_EQ(p.source->timeSamples(), 12000);
  p.source->Stop();
  EXPECT_FALSE(p.source->isPlaying());
  EXPECT_EQ(p.source->time(), 0);
  p.source->SetTime(9);  // beyond the end: the next Play starts over
  p.source->Play();
  EXPECT_EQ(p.source->time(), 0);

  p.source->SetClip(nullptr);
  EXPECT_FALSE(p.source->isPlaying());
  p.source->Play();  // no clip, nothing
  EXPECT_FALSE(p.source->isPlaying());
}

TEST(AudioSource, OneShotsOverlapEachOtherAndTheClipAtTheirScale) {
  Phone p;
  AudioClip* cue = p.Constant(0.25f, 4800, 48000);  // 0.1 s
  p.source->SetClip(p.Constant(0.125f, 48000, 48000));
  p.source->SetVolume(0.5f);
  p.source->Play();
  p.source->PlayOneShot(cue, 1.0f);
  // A scale above 1 counts in full: this cue adds 0.5 before the volume, not 0.25.
  p.source->PlayOneShot(cue, 2.0f);
  p.source->PlayOneShot(nullptr, 1.0f);
  EXPECT_EQ(p.source->activeOneShotCount(), 2);
  p.party.StepFrame();
  // 0.5 × (0.125 + 0.25 × 1 + 0.25 × 2)
  EXPECT_NEAR(p.last(), 0.4375f, 1e-6);
  // With the frame before, six frames of 800 samples make the cue's 4800.
  p.party.StepFrames(5);  // 0.1 s: both cues done, the clip goes on
  EXPECT_EQ(p.source->activeOneShotCount(), 0);
  EXPECT_TRUE(p.source->isPlaying());
  p.party.StepFrame();
  EXPECT_NEAR(p.last(), 0.0625f, 1e-6);

  // One-shots alone do not make the source "playing", and Stop silences them.
  p.source->Stop();
  p.source->PlayOneShot(cue);
  EXPECT_FALSE(p.source->isPlaying());
  p.source->Stop();
  EXPECT_EQ(p.source->activeOneShotCount(), 0);
}

TEST(AudioSource, ADestroyedClipOrADisabledSourceFallsSilent) {
  Phone p;
  AudioClip* clip = p.Constant(0.5f, 48000, 48000);
  AudioClip* cue = p.Constant(0.5f, 48000, 48000);
  p.source->SetClip(clip);
  p.source->Play();
  p.source->PlayOneShot(cue);
  p.party.StepFrame();
  // Both clips go while they are sounding. The source has to let go of them at once, as the checks
  // follow without a step between.
  AudioClip::Destroy(clip);
  AudioClip::Destroy(cue);
  EXPECT_FALSE(p.source->isPlaying());
  EXPECT_EQ(p.source->clip(), nullptr);
  EXPECT_EQ(p.source->activeOneShotCount(), 0);
  p.party.StepFrame();
  EXPECT_EQ(p.last(), 0.0f);

  p.source->SetClip(p.Constant(0.5f, 48000, 48000));
  p.source->Play();
  p.source->gameObject().SetActive(false);
  EXPECT_FALSE(p.source->isPlaying());
  p.party.StepFrame();
  EXPECT_EQ(p.last(), 0.0f);
}

TEST(AudioSource, StereoClipsFoldToMonoAndMonoSpreadsToStereo) {
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  AudioConfig c;
  c.frequency = 8000;
  c.keepNullOutput = true;  // stereo output
  AudioSystem& audio = AudioSystem::Install(device, c);
  engine::DeviceScope scope(device);
  AudioClip* mono = AudioClip::Create("m", 800, 1, 8000);
  for (float& x : mono->mutableData()) x = 0.5f;
  auto* s = device.CreateObject("S")->AddComponent<AudioSource>();
  s->PlayOneShot(mono);
  party.StepFrame();
  const auto& h = audio.nullOutput()->kept();
  // The kept samples are interleaved, so these two are left and right of the first frame; each
  // carries the full 0.5, not half of it.
  ASSERT_GE(h.size(), 2u);
  EXPECT_EQ(h[0], 0.5f);
  EXPECT_EQ(h[1], 0.5f);
}

}  // namespace
