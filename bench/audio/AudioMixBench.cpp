// What one frame of audio work costs: mixing the game's three sources (a looping music clip, a
// take resampled from 44.1 kHz, and a burst of overlapping one-shots) into 48 kHz stereo, and
// copying a microphone's frame into its capture clip.
#include <benchmark/benchmark.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/Microphone.h"
#include "platform/audio/NullOutput.h"
#include "platform/audio/SyntheticMicrophone.h"
#include "platform/engine/Party.h"

using namespace hummbox;
using namespace hummbox::audio;

namespace {

AudioClip* Noise(int frames, int channels, int rate) {
  AudioClip* c = AudioClip::Create("n", frames, channels, rate);
  std::uint32_t x = 1;
  for (float& s : c->mutableData()) s = static_cast<float>((x = x * 1664525u + 1013904223u) >> 8) / (1 << 24) - 0.5f;
  return c;
}

void BM_MixOneFrame(benchmark::State& state) {
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  AudioConfig config;
  config.keepNullOutput = true;
  AudioSystem& audio = AudioSystem::Install(device, config);
  engine::DeviceScope scope(device);
  auto* go = device.CreateObject("Audio");
  auto* music = go->AddComponent<AudioSource>();
  music->SetClip(Noise(48000 * 4, 2, 48000));
  music->SetLoop(true);
  music->Play();
  auto* take = go->AddComponent<AudioSource>();
  take->SetClip(Noise(44100 * 30, 1, 44100));
  take->SetLoop(true);
  take->Play();
  auto* sfx = go->AddComponent<AudioSource>();
  AudioClip* cue = Noise(48000, 1, 48000);
  const auto oneShots = static_cast<int>(state.range(0));
  for (auto _ : state) {
    while (sfx->activeOneShotCount() < oneShots) sfx->PlayOneShot(cue, 0.5f);
    party.StepFrame();
    audio.nullOutput()->ClearKept();
  }
  state.SetItemsProcessed(state.iterations() * 800);  // output frames per 60 Hz frame
}
BENCHMARK(BM_MixOneFrame)->Arg(0)->Arg(4)->Arg(16);

void BM_CaptureOneFrame(benchmark::State& state) {
  engine::Party party;
  engine::Device& device = party.AddDevice("phone");
  AudioSystem::Install(device).syntheticMicrophone()->SetFunction([](std::int64_t f, int) { return f * 1e-6f; });
  engine::DeviceScope scope(device);
  AudioClip* clip = Microphone::Start("", true, 31, 44100);
  for (auto _ : state) party.StepFrame();
  AudioClip::Destroy(clip);
}
BENCHMARK(BM_CaptureOneFrame);

}  // namespace
