// One frame of the voting screen drawn off-screen at 540 × 960: the real "Game" scene of a
// local party in the voting state, a take in the waveform view with its progress moving (so the
// view rebuilds its mesh every frame, as during playback), the characters behind, drawn with the
// screen layer's software renderer (not read back). Then whole frames of that device in which
// nothing changes (stepped alone, its clock standing still, nothing drawn). The last lines are
//   ui_frame_idle us=<CPU microseconds per frame in which nothing changed>
//   ui_frame fps=<frames drawn per second of CPU time>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorUIManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/overlays/FigureStage.h"
#include "platform/ui/Screen.h"
#include "scenes/LocalParty.h"

using namespace hummbox;

namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// A 4 s hum with a pause in the middle, as a take looks.
audio::AudioClip* Take() {
  constexpr int kRate = 22050;
  auto* clip = audio::AudioClip::Create("take", 4 * kRate, 1, kRate);
  std::vector<float> data(static_cast<std::size_t>(clip->samples()));
  for (std::size_t i = 0; i < data.size(); ++i) {
    double t = static_cast<double>(i) / kRate;
    double envelope = (t > 1.6 && t < 2.1) ? 0.0 : 0.5 + 0.4 * std::sin(t * 3);
    data[i] = static_cast<float>(envelope * std::sin(2 * 3.14159265 * 180 * t));
  }
  clip->SetData(data, 0);
  return clip;
}

}  // namespace

int main() {
  scenes::LocalPartyConfig config;
  config.players = 2;
  config.setUpDevice = [](engine::Device& d, std::size_t index) {
    audio::AudioSystem::Install(d, {});
    if (index != 0) return;
    ui::ScreenConfig sc;
    sc.width = 540;
    sc.height = 960;
    d.AddService<ui::Screen>(d, sc);
    engine::DeviceScope scope(d);
    overlays::FigureStage::Install(d);
  };
  scenes::LocalParty party(config);
  if (!party.StartWithPlayers()) {
    std::fprintf(stderr, "ui_frame: the party did not come together\n");
    return 1;
  }
  party.On(0, [&] {
    party.controller(0)->ChangeStateServer(match::ImitorGameState::Voting);
    party.voting(0)->networkCurrentRecordingIndex.SetValue(1);
    party.voting(0)->networkState.SetValue(match::ImitorVotingState::Voting);
  });
  party.party().StepFrames(5);

  engine::Device& me = party.dev(0);
  engine::DeviceScope scope(me);
  audio::AudioClip* take = Take();
  auto* hud = me.FindObjectOfType<match::ImitorUIManager>();
  match::ImitorAudioVisualizer* view = hud->recordingVisualizer.Get();
  view->SetPlayback(take);
  ui::Screen& screen = ui::Screen::Of(me);

  auto frame = [&](int i) {
    view->SetProgress(static_cast<float>(i % 240) / 240.0f);
    screen.UpdateLayout();
    return screen.Draw();
  };
  if (screen.CaptureFrame().empty() || !frame(0)) {
    std::fprintf(stderr, "ui_frame: nothing was drawn\n");
    return 1;
  }
  for (int i = 1; i < 60; ++i) frame(i);  // warm up: fonts and textures
  int frames = 0;
  double start = CpuSeconds(), elapsed = 0;
  while (elapsed < 3.0) {
    frame(frames++);
    elapsed = CpuSeconds() - start;
  }
  const double fps = frames / elapsed;
  std::printf("frames=%d cpu_seconds=%.3f mesh_rebuilds=%llu\n", frames, elapsed,
              static_cast<unsigned long long>(view->rebuildCount()));

  for (int i = 0; i < 10; ++i) me.Step();  // what the last drawn frame left to do
  const std::uint64_t passes = screen.layoutPasses(), rebuilds = view->rebuildCount();
  int idleFrames = 0;
  start = CpuSeconds();
  elapsed = 0;
  while (elapsed < 1.0) {
    for (int i = 0; i < 100; ++i) me.Step();
    idleFrames += 100;
    elapsed = CpuSeconds() - start;
  }
  std::printf("idle_frames=%d layout_passes=%llu mesh_rebuilds=%llu\n", idleFrames,
              static_cast<unsigned long long>(screen.layoutPasses() - passes),
              static_cast<unsigned long long>(view->rebuildCount() - rebuilds));
  audio::AudioClip::Destroy(take);
  std::printf("ui_frame_idle us=%.2f\n", elapsed / idleFrames * 1e6);
  std::printf("ui_frame fps=%.0f\n", fps);
  return 0;
}
