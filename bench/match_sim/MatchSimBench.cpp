// A whole in-process match in the real "Game" scene: 4 players, 5 rounds of the game's own
// built-in sounds (1 to 4 s, as players hear them), synthetic microphones and scripted votes,
// stepped on one manual clock at 60 frames a second. Measures the match's game time against the CPU time it takes, and the process's peak
// memory. The last line is
//   match_sim speedup=<game seconds / CPU seconds> peak_mb=<n>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <ctime>

#include "tests/support/GameParty.h"

using namespace hummbox;
using match::ImitorGameState;

namespace {

double CpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double gameSeconds = 0, cpuSeconds = 0;

void BM_WholeMatch(benchmark::State& state) {
  for (auto _ : state) {
    testing::GameParty party(4);
    if (!party.StartWithPlayers()) {
      state.SkipWithError("the party did not connect");
      return;
    }
    party.voter = [&](std::size_t device, std::int32_t round, std::int32_t performer) -> std::optional<bool> {
      return (static_cast<std::int32_t>(device) + round + performer) % 2 == 0;
    };
    double gameStart = party.dev(0).time().time();
    double cpuStart = CpuSeconds();
    party.StartMatch();
    if (!party.RunUntilState(ImitorGameState::FinalScore, 3000)) {
      state.SkipWithError("the match did not finish");
      return;
    }
    cpuSeconds += CpuSeconds() - cpuStart;
    gameSeconds += party.dev(0).time().time() - gameStart;
  }
  state.counters["game_s"] = gameSeconds;
  state.counters["speedup"] = gameSeconds / cpuSeconds;
}
BENCHMARK(BM_WholeMatch)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("match_sim speedup=%.0f peak_mb=%ld\n", cpuSeconds > 0 ? gameSeconds / cpuSeconds : 0.0,
              usage.ru_maxrss / 1024);
  return 0;
}
