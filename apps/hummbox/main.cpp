// hummbox: the game on this machine. init -> loop -> shutdown.
//
// Until the menus and online rooms exist, it starts a local party at once: up to four players in
// one process, joined over the in-process network. You play on the first device (a window, the
// speakers and the microphone, when the machine has them); bots play the others, humming into
// synthetic microphones and voting as they like. Without a display it runs headless: four bots
// play the match at machine speed and the log tells how it went.
//
//   hummbox [--players N] [--rounds N] [--headless] [--fast] [--frames N] [--screenshot FILE]
//     --players N       2 to 4 players in the party (default 4)
//     --rounds N        rounds of the match (default: the game's own)
//     --headless        no window, no sound card; every player is a bot, at machine speed
//     --fast            run the clock as fast as the machine can
//     --frames N        stop after N frames (default: when the match is over, or the window closes)
//     --screenshot FILE write what the player's screen shows, as PNG, when the run ends
//     --server URL      use that shared hummbox-server (default: the backend inside the game)
#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "apps/hummbox/OnlineBackend.h"
#include "apps/hummbox/PartyHud.h"
#include "match/ImitorGameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SyntheticMicrophone.h"
#include "platform/engine/Party.h"
#include "platform/engine/Text.h"
#include "platform/overlays/FigureStage.h"
#include "platform/ui/Screen.h"
#include "profile/PlayerData.h"
#include "scenes/LocalParty.h"

using namespace hummbox;

namespace {

struct Options {
  int players = 4;
  int rounds = 0;
  bool headless = false;
  bool fast = false;
  long frames = 0;
  std::string screenshot;
  std::string server;
};

// A headless match that has not ended after this much game time never will.
constexpr double kMaxHeadlessSeconds = 4 * 3600;

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](long& out) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      out = std::strtol(argv[++i], &end, 10);
      return end && *end == '\0';
    };
    long v = 0;
    if (a == "--players" && next(v) && v >= 2 && v <= 4) {
      o.players = static_cast<int>(v);
    } else if (a == "--rounds" && next(v) && v >= 1 && v <= 99) {
      o.rounds = static_cast<int>(v);
    } else if (a == "--frames" && next(v) && v >= 0) {
      o.frames = v;
    } else if (a == "--headless") {
      o.headless = true;
    } else if (a == "--fast") {
      o.fast = true;
    } else if (a == "--screenshot" && i + 1 < argc) {
      o.screenshot = argv[++i];
    } else if (a == "--server" && i + 1 < argc) {
      o.server = argv[++i];
    } else {
      return false;
    }
  }
  return true;
}

bool HasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  if (driver && std::strcmp(driver, "dummy") == 0) return false;
  return (x && *x) || (w && *w);
}

bool HasMicrophone() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  bool any = SDL_GetNumAudioDevices(1) > 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return any;
}

// A voice-like hum for a bot: a pitch with a slow vibrato and a breathy edge, its own per bot.
audio::SyntheticMicrophone::SampleFunction Hum(std::size_t bot) {
  double pitch = 140.0 + 45.0 * static_cast<double>(bot);
  return [pitch](std::int64_t frame, int frequency) {
    double t = static_cast<double>(frame) / frequency;
    double f = pitch * (1.0 + 0.03 * std::sin(2 * M_PI * 5.0 * t));
    double phase = 2 * M_PI * f * t;
    double envelope = 0.5 + 0.5 * std::sin(2 * M_PI * 0.7 * t);
    return static_cast<float>(0.3 * envelope * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
  };
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: hummbox [--players 2-4] [--rounds N] [--headless] [--fast] [--frames N] "
                 "[--screenshot FILE] [--server URL]\n");
    return 2;
  }
  bool window = !o.headless && HasDisplay();
  bool human = window;  // a person plays only where there is a window to play in
  if (!window) o.fast = true;  // nobody is watching: play the match at machine speed
  bool microphone = human && HasMicrophone();

  std::unique_ptr<app::OnlineBackend> online;
  try {
    online = std::make_unique<app::OnlineBackend>(o.server);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hummbox: %s\n", e.what());
    return 1;
  }

  scenes::LocalPartyConfig config;
  config.players = o.players;
  config.setUpDevice = [&](engine::Device& d, std::size_t index) {
    online->Install(d);
    d.log().SetEcho(index == 0);
    audio::AudioConfig ac;
    if (index == 0 && human) {
      ac.output = audio::AudioConfig::Output::Sdl;
      if (microphone) ac.capture = audio::AudioConfig::Capture::Sdl;
    }
    audio::AudioSystem::Install(d, ac);
    if (auto* mic = audio::AudioSystem::Of(d).syntheticMicrophone()) mic->SetFunction(Hum(index));
    if (index == 0) {
      ui::ScreenConfig sc;
      sc.mode = window ? ui::ScreenMode::Window : ui::ScreenMode::Headless;
      sc.width = 540;
      sc.height = 960;
      sc.title = "Hummbox";
      d.AddService<ui::Screen>(d, sc);
      engine::DeviceScope scope(d);
      overlays::FigureStage::Install(d);
      app::PartyHud::Install(d, human);
    }
    if (index > 0 || !human) {
      engine::DeviceScope scope(d);
      app::BotVoter::Install(d);
    }
  };
  scenes::LocalParty party(config);
  engine::Device& me = party.dev(0);
  me.log().Info(engine::text::Format("[Hummbox] Local party of {0}: {1}, {2}, microphone {3}.", o.players,
                                     window ? "window" : "headless", human ? "you play on device 1" : "all bots",
                                     microphone ? "on" : "synthetic"));
  me.log().Info("[Hummbox] Online services: " + online->Describe() + ".");

  for (std::size_t i = 0; i < party.size(); ++i) {
    profile::PlayerData data;
    data.PlayerName = i == 0 && human ? "You" : engine::text::Format("Bot {0}", static_cast<int>(i) + (human ? 0 : 1));
    // Everyone owns one of the four built-in figures, so the party is told apart at a glance.
    static const char* const kSkins[] = {"Pabu", "Man2", "WoPabu", "Woman2"};
    data.SelectedSkin = kSkins[i % 4];
    data.OwnedSkins = {data.SelectedSkin};
    party.On(i, [&] { party.profile(i).Load(data); });
  }
  if (!party.StartWithPlayers()) {
    me.log().Error("[Hummbox] The party did not come together.");
    return 1;
  }
  if (o.rounds > 0)
    for (std::size_t i = 0; i < party.size(); ++i)
      if (auto* gm = party.controller(i)) gm->totalRounds = o.rounds;

  engine::FramePacer pacer(60);
  long frame = 0;
  double startAt = party.party().clock().Now() + 2.0, endAt = -1;
  bool started = false;
  ui::Screen& screen = ui::Screen::Of(me);
  while (true) {
    party.StepFrame();
    ++frame;
    double t = party.party().clock().Now();
    auto* gm = party.controller(0);
    if (!started && t >= startAt) {
      party.StartMatch();
      started = true;
    }
    if (gm && endAt < 0 && gm->CurrentState() == match::ImitorGameState::FinalScore) {
      me.log().Info("[Hummbox] The match is over.");
      endAt = t + (window ? 1e9 : 3.0);
    }
    if (o.frames > 0 && frame >= o.frames) break;
    if (o.fast && !window && endAt < 0 && t > kMaxHeadlessSeconds) {
      me.log().Error("[Hummbox] The match did not finish.");
      return 1;
    }
    if (endAt >= 0 && t >= endAt) break;
    if (window && !screen.windowOpen()) break;
    if (me.app().quitRequested()) break;
    // The shared clock follows real time: each frame steps by the real time since the last.
    if (!o.fast) party.party().SetFrameStep(std::clamp(pacer.Wait(), 1.0 / 240, 0.1));
  }
  if (!o.screenshot.empty()) {
    engine::DeviceScope scope(me);
    if (!screen.SaveScreenshot(o.screenshot)) return 1;
    me.log().Info("[Hummbox] Wrote " + o.screenshot);
  }
  return 0;
}
