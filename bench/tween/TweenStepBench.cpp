// One frame of tween stepping with N endless scale tweens running (a screen full of pulsing
// badges and buttons).
#include <benchmark/benchmark.h>

#include "platform/engine/Party.h"
#include "platform/tween/Tweens.h"

using namespace hummbox;

static void BM_StepScaleTweens(benchmark::State& state) {
  engine::Party party(1.0 / 60.0);
  auto& dev = party.AddDevice("bench");
  engine::DeviceScope scope(dev);
  auto& tweens = tween::Tweens::Of(dev);
  for (int i = 0; i < state.range(0); ++i) {
    auto* g = dev.CreateObject("badge");
    tweens.ScaleTo(*g, {1.1f, 1.1f, 1.1f}, 0.5f).SetLoops(tween::kInfinite, tween::LoopType::Yoyo);
  }
  for (auto _ : state) {
    party.clock().Advance(1.0 / 60.0);
    dev.time().BeginFrame();
    tweens.StepAll();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StepScaleTweens)->Arg(10)->Arg(100)->Arg(1000);
