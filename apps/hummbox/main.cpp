// hummbox: the game on this machine — set-up, loop, shut-down.
//
// Each device opens on its start screen and, once its start-up chain is done, the main menu.
// Until online rooms exist, a local party then starts by itself: up to four players in one
// process, joined over the in-process network. You play on the first device (a window, the
// speakers and the microphone, when the machine has them) through the game's screens; bots play
// the others, humming into synthetic microphones and voting as they like. Without a display it
// runs headless: every player is a bot, the match runs at machine speed and the log tells how it
// went. The options are in Options.cpp (a command line it cannot read prints them).
//
// Every device signs in and loads its profile through the start-up chain. The first device's
// profile is yours: with a window (or --data) its sign-in is kept on disk for the server it
// used, so a later run against that server finds the same profile; the bots' names and figures
// are made up anew.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "apps/hummbox/MenuTour.h"
#include "apps/hummbox/OnlineBackend.h"
#include "apps/hummbox/Options.h"
#include "apps/hummbox/ScreenTour.h"
#include "match/ImitorGameManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/DesktopOpener.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/engine/Text.h"
#include "platform/overlays/FigureStage.h"
#include "platform/overlays/KeyboardAreaView.h"
#include "platform/overlays/ReviewDialogView.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/ui/Screen.h"
#include "profile/PlayerDataManager.h"
#include "scenes/LocalParty.h"
#include "scenes/PartyBot.h"

using namespace hummbox;

namespace {

// A headless match that has not ended after this much game time never will.
constexpr double kMaxHeadlessSeconds = 4 * 3600;
// The lobby shows for this long before the match starts by itself.
constexpr double kLobbySeconds = 2.0;
// In a window, the main menu shows for this long (real seconds) before the party goes to its match.
constexpr double kMenuSeconds = 2.0;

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

struct Game {
  app::Options options;
  bool window = false;      // the player's device has a window
  bool human = false;       // a person plays on device 1 (only where there is a window to play in)
  bool microphone = false;  // ... with the machine's microphone
  std::unique_ptr<app::OnlineBackend> online;  // outlives the party that uses it
  std::unique_ptr<scenes::LocalParty> party;
  std::unique_ptr<app::ScreenTour> tour;
};

// Audio for every device, the screen for the player's own, a bot for every other seat.
void SetUpDevice(Game& game, engine::Device& d, std::size_t index) {
  game.online->Install(d);
  d.log().SetEcho(index == 0);
  settings::ServiceSettings::Of(d).AddFile(engine::FindAsset(settings::ServiceSettings::kFileName));
  audio::AudioConfig ac;
  if (index == 0 && game.human) {
    ac.output = audio::AudioConfig::Output::Sdl;
    if (game.microphone) ac.capture = audio::AudioConfig::Capture::Sdl;
  }
  audio::AudioSystem::Install(d, ac);
  if (index == 0) {
    ui::ScreenConfig sc;
    sc.mode = game.window ? ui::ScreenMode::Window : ui::ScreenMode::Headless;
    sc.width = game.options.width;
    sc.height = game.options.height;
    sc.title = "Hummbox";
    if (game.options.touch) sc.touchKeyboardHeight = 0.4f * static_cast<float>(sc.height);
    d.AddService<ui::Screen>(d, sc);
    engine::DeviceScope scope(d);
    overlays::FigureStage::Install(d);
    overlays::ReviewDialogView::Install(d);  // the store's review dialog, for the review prompt
    if (game.options.touch) overlays::KeyboardAreaView::Install(d);
    if (game.window) d.app().SetUrlOpener([&d](const std::string& url) { engine::OpenWithDesktop(url, d.log()); });
  }
  if (index > 0 || !game.human) scenes::PartyBot::Install(d, index);
}

bool SetUp(Game& game) {
  const app::Options& o = game.options;
  game.window = !o.headless && HasDisplay();
  game.human = game.window;
  if (!game.window) game.options.fast = true;  // nobody is watching: play at machine speed
  game.microphone = game.human && HasMicrophone();
  try {
    game.online = std::make_unique<app::OnlineBackend>(o.server);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hummbox: %s\n", e.what());
    return false;
  }

  scenes::LocalPartyConfig config;
  config.players = o.players;
  if (o.data.empty() && game.window)
    game.options.data = engine::DeviceConfig::ForUser("local-party").dataFolder.string();
  config.dataRoot = o.data;
  config.startScreen = true;
  config.setUpDevice = [&game](engine::Device& d, std::size_t index) { SetUpDevice(game, d, index); };
  game.party = std::make_unique<scenes::LocalParty>(config);
  scenes::LocalParty& party = *game.party;
  engine::Device& me = party.dev(0);
  me.log().Info(engine::text::Format(
      "[Hummbox] Local party of {0}: {1}, {2}, microphone {3}.", o.players, game.window ? "window" : "headless",
      game.human ? "you play on device 1" : "all bots", game.microphone ? "on" : "synthetic"));
  me.log().Info("[Hummbox] Online services: " + game.online->Describe() + ".");

  if (!o.tour.empty()) {
    party.StepFrame();  // the start screen's first text
    if (!app::ShootStartScreen(party, o.tour)) return false;
  }
  if (!party.WaitInitialized()) {
    me.log().Error("[Hummbox] Start-up failed: " + party.session(0).InitializationStatus());
    for (int i = 0; i < 5; ++i) party.StepFrame();  // the start screen's own failure text follows the chain's
    if (!o.tour.empty()) app::ShootStartScreen(party, o.tour, "start_failed");
    // The start screen says why and stays until the player closes the window.
    if (game.window) party.WaitReal([&] { return !ui::Screen::Of(me).windowOpen(); }, 24 * 3600);
    return false;
  }
  if (!o.tour.empty() && !app::ShootMenu(party, o.tour)) return false;
  if (game.window) party.WaitReal([] { return false; }, kMenuSeconds);
  bool yours = !o.data.empty() || game.human;  // the first device keeps its own profile
  for (std::size_t i = 0; i < party.size(); ++i) {
    party.On(i, [&] {
      profile::PlayerDataManager& profile = party.profile(i);
      if (i == 0 && yours) {
        if (!o.name.empty()) profile.SetPlayerName(o.name);
        return;
      }
      profile.SetPlayerName(engine::text::Format("Bot {0}", static_cast<int>(i) + (yours ? 0 : 1)));
      // Everyone wears one of the four built-in figures, so the party is told apart at a glance.
      static const char* const kSkins[] = {"Pabu", "Man2", "WoPabu", "Woman2"};
      profile.AddOwnedSkin(kSkins[i % 4]);
      profile.SetSelectedSkin(kSkins[i % 4]);
    });
  }
  me.log().Info(engine::text::Format("[Hummbox] First player {0}: {1} tickets, {2} coins, wearing {3}.",
                                     party.profile(0).PlayerName(), party.profile(0).PlayerTickets(),
                                     party.profile(0).PlayerCoins(), party.profile(0).SelectedSkinId()));
  if (!party.StartWithPlayers()) {
    me.log().Error("[Hummbox] The party did not come together.");
    return false;
  }
  if (o.rounds > 0)
    for (std::size_t i = 0; i < party.size(); ++i)
      if (auto* gm = party.controller(i)) gm->totalRounds = o.rounds;
  if (!o.tour.empty()) game.tour = std::make_unique<app::ScreenTour>(party, o.tour);
  return true;
}

// Frames until the match is over, the window closes or the frame budget is spent; the exit code.
int Loop(Game& game) {
  const app::Options& o = game.options;
  scenes::LocalParty& party = *game.party;
  engine::Device& me = party.dev(0);
  ui::Screen& screen = ui::Screen::Of(me);
  engine::FramePacer pacer(60);
  long frame = 0;
  double startAt = party.party().clock().Now() + kLobbySeconds, endAt = -1;
  bool started = false;
  while (true) {
    party.StepFrame();
    ++frame;
    double t = party.party().clock().Now();
    if (game.tour) game.tour->AfterFrame(!started && t + party.config().frameStep >= startAt);
    if (!started && t >= startAt) {
      party.StartMatch();
      started = true;
    }
    auto* gm = party.controller(0);
    if (gm && endAt < 0 && gm->CurrentState() == match::ImitorGameState::FinalScore) {
      me.log().Info("[Hummbox] The match is over.");
      // A player reads the board in the window; headless, the board still gets a moment to build.
      endAt = t + (game.window ? 1e9 : 3.0);
    }
    if (o.frames > 0 && frame >= o.frames) return 0;
    if (game.tour && game.tour->done()) return 0;
    if (!game.window && endAt < 0 && t > kMaxHeadlessSeconds) {
      me.log().Error("[Hummbox] The match did not finish.");
      return 1;
    }
    if (endAt >= 0 && t >= endAt) return 0;
    if (game.window && !screen.windowOpen()) return 0;
    if (me.app().quitRequested()) return 0;
    // The shared clock follows real time: each frame steps by the real time since the last.
    if (!o.fast) party.party().SetFrameStep(std::clamp(pacer.Wait(), 1.0 / 240, 0.1));
  }
}

// Pending saves, the last screenshot, then the party goes down; the exit code.
int ShutDown(Game& game, int code) {
  scenes::LocalParty& party = *game.party;
  engine::Device& me = party.dev(0);
  // Quitting saves what is not saved yet; give those saves a moment to land.
  for (std::size_t i = 0; i < party.size(); ++i) party.On(i, [&] { party.dev(i).NotifyQuit(); });
  party.WaitReal(
      [&] {
        for (std::size_t i = 0; i < party.size(); ++i)
          if (party.profile(i).HasUnsavedChanges()) return false;
        return true;
      },
      5);
  if (!game.options.screenshot.empty()) {
    engine::DeviceScope scope(me);
    if (!ui::Screen::Of(me).SaveScreenshot(game.options.screenshot))
      code = 1;
    else
      me.log().Info("[Hummbox] Wrote " + game.options.screenshot);
  }
  if (game.tour && !(game.tour->ok() && game.tour->done())) {
    me.log().Error("[Hummbox] The tour did not write every screen.");
    code = 1;
  }
  game.tour.reset();
  game.party.reset();
  game.online.reset();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  std::optional<app::Options> options = app::ParseOptions(argc, argv, &error);
  if (!options) {
    std::fprintf(stderr, "hummbox: %s\n%s", error.c_str(), app::Usage().c_str());
    return 2;
  }
  Game game;
  game.options = *options;
  if (!SetUp(game)) return 1;
  return ShutDown(game, Loop(game));
}
