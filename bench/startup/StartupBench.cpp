// Start-up of the game on the player's device: from launch to the main menu drawn, the way the
// game starts by default — the embedded backend served on 127.0.0.1 over HTTP (SQLite) with its
// HTTPS sound folder, the start scene with its start screen, sign-in, the profile load and the
// account's name over HTTP, the sound pack's version asked and the pack loaded from the device's
// cache, then "MainMenu" loaded and drawn off-screen at 540 × 960. A first launch, not timed,
// signs the player up and fills the cache; each timed launch is then a returning player's, in a
// process of its own (so nothing decoded or opened in one run helps the next). The last line is
//   startup ms=<median of the runs, real time>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "platform/engine/TempFolder.h"
#include "platform/sessions/InstallHttp.h"
#include "platform/ui/Screen.h"
#include "scenes/GameAssets.h"
#include "scenes/LocalParty.h"
#include "scenes/MainMenuScene.h"
#include "platform/engine/FileUtil.h"
#include "platform/settings/ServiceSettings.h"
#include "server/embedded/EmbeddedServer.h"
#include "server/embedded/EmbeddedWebFolder.h"
#include "shell/MainMenuManager.h"

using namespace hummbox;
using Clock = std::chrono::steady_clock;

namespace {

double Ms(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// One launch to the drawn menu; < 0 when the menu did not come within 10 s.
double Launch(const std::filesystem::path& folder) {
  const Clock::time_point start = Clock::now();
  server::embedded::EmbeddedBackendConfig backendConfig;
  backendConfig.storageUrl = "sqlite:";
  backendConfig.dataFolder = folder / "backend";
  auto backend = std::make_shared<server::embedded::EmbeddedBackend>(backendConfig);
  server::embedded::EmbeddedServer server(backend);
  server::embedded::EmbeddedWebFolder sounds(backend, engine::AssetsFolder() / "soundpack",
                                            backendConfig.dataFolder / "tls");
  const std::string url = server.Url();

  scenes::LocalPartyConfig config;
  config.players = 1;
  config.startScreen = true;
  config.dataRoot = folder / "devices";
  config.setUpDevice = [&](engine::Device& d, std::size_t) {
    sessions::InstallHttpServices(d, {.baseUrl = url, .credentialName = "embedded"});
    settings::ServiceSettings::Of(d).Override(
        "sounds", {{"hostedFolderUrl", sounds.Url()}, {"caFile", sounds.CertificateFile().string()}});
    audio::AudioSystem::Install(d, {});
    ui::ScreenConfig sc;
    sc.width = 540;
    sc.height = 960;
    d.AddService<ui::Screen>(d, sc);
    engine::DeviceScope scope(d);
    scenes::GameAssets::Of(d);  // the sound library, from disk
  };
  scenes::LocalParty party(config);
  engine::Device& me = party.dev(0);
  ui::Screen& screen = ui::Screen::Of(me);
  const Clock::time_point deadline = start + std::chrono::seconds(10);
  while (Clock::now() < deadline) {
    party.StepFrame();
    engine::DeviceScope scope(me);
    screen.Draw();
    if (me.scenes().ActiveSceneName() == scenes::kMainMenuSceneName && shell::MainMenuManager::Instance())
      return Ms(start, Clock::now());
  }
  return -1;
}

// Launch() in a child process; < 0 when it failed.
double LaunchApart(const std::filesystem::path& folder) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    close(fds[0]);
    double ms = Launch(folder);
    ssize_t written = write(fds[1], &ms, sizeof ms);
    _exit(written == sizeof ms ? 0 : 1);
  }
  close(fds[1]);
  double ms = -1;
  if (read(fds[0], &ms, sizeof ms) != sizeof ms) ms = -1;
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}

}  // namespace

int main() {
  constexpr int kRuns = 7;
  engine::TempFolder folder("startup-bench");
  if (double first = LaunchApart(folder.path()); first < 0) {
    std::fprintf(stderr, "startup: the first launch did not reach the main menu within 10 s\n");
    return 1;
  } else {
    std::printf("first launch (sign-up, pack downloaded) ms=%.1f\n", first);
  }
  std::vector<double> runs;
  for (int i = 0; i < kRuns; ++i) {
    double ms = LaunchApart(folder.path());
    if (ms < 0) {
      std::fprintf(stderr, "startup: the main menu did not come within 10 s\n");
      return 1;
    }
    std::printf("run %d ms=%.1f\n", i + 1, ms);
    runs.push_back(ms);
  }
  std::sort(runs.begin(), runs.end());
  std::printf("startup ms=%.0f\n", runs[runs.size() / 2]);
  return 0;
}
