// hummbox: the game on this machine — set-up, loop, shut-down.
//
// Each device opens on its start screen and, once its start-up chain is done, the main menu.
// The party then comes together through a room of the backend, as players' phones would: your
// device (the first) creates a private room (or quick-plays), and the bots — devices of their
// own, each signed in with its own profile and a screen of its own — join it by its code through
// the main menu's room buttons, pressed as a player would; the room client brings their
// networking up over the backend's relay. In a window you press your device's buttons yourself;
// headless, your device's bot does. With --host or --join the room is on a shared --server, so
// players on several machines meet in it.
//
// You play on the first device (a window, the speakers and the microphone, when the machine has
// them) through the game's screens and press start, exit or restart yourself; bots sing sounds
// of the game's own into their microphones and vote as their seed says. Without a display it
// runs headless: every player is a bot, the match runs at machine speed, the log tells how it
// went and ends with the final board. The options are in Options.cpp (a command line it cannot
// read prints them).
//
// Every device signs in and loads its profile through the start-up chain. The first device's
// profile is yours: with a window (or --data) its sign-in is kept on disk for the server it
// used, so a later run against that server finds the same profile; the bots' names and figures
// are made up anew.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/hummbox/DataFolder.h"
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
#include "platform/overlays/HouseAdView.h"
#include "platform/overlays/KeyboardAreaView.h"
#include "platform/overlays/PermissionDialogView.h"
#include "platform/overlays/ReviewDialogView.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"
#include "profile/PlayerDataManager.h"
#include "scenes/GameAssets.h"
#include "scenes/GameScene.h"
#include "scenes/LocalParty.h"
#include "scenes/PartyBot.h"

using namespace hummbox;

namespace {

// A headless match that has not ended after this much game time never will.
constexpr double kMaxHeadlessSeconds = 4 * 3600;
// Headless, the lobby shows for this long, once every player is in, before a bot presses start.
constexpr double kLobbySeconds = 2.0;
// Real seconds a device may take to get into its room, and a --host to see its players come.
constexpr double kRoomSeconds = 30;
constexpr double kHostWaitSeconds = 600;
// With --fast on a shared server, game seconds per real second on every machine.
constexpr double kSharedFastPace = 20;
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
  std::unique_ptr<app::DataFolder> data;       // outlives everything that writes into it
  bool window = false;                         // the player's device has a window, and a person plays on it
  bool microphone = false;                     // ... with the machine's microphone
  std::unique_ptr<app::OnlineBackend> online;  // outlives the party that uses it
  std::unique_ptr<scenes::LocalParty> party;
  std::unique_ptr<app::ScreenTour> tour;
  // The run ended in the menu (the window closed, the frames were spent) before you pressed into a room.
  bool endedInMenu = false;
};

// Audio and a screen for every device (the player's own may be a window), a bot for every other seat.
void SetUpDevice(Game& game, engine::Device& d, std::size_t index) {
  game.online->Install(d);
  d.log().SetEcho(index == 0);
  settings::ServiceSettings::Of(d).AddFile(engine::FindAsset(settings::ServiceSettings::kFileName));
  audio::AudioConfig ac;
  if (index == 0 && game.window) {
    ac.output = audio::AudioConfig::Output::Sdl;
    if (game.microphone) ac.capture = audio::AudioConfig::Capture::Sdl;
  }
  audio::AudioSystem::Install(d, ac);
  ui::ScreenConfig sc;
  sc.mode = index == 0 && game.window ? ui::ScreenMode::Window : ui::ScreenMode::Headless;
  sc.width = game.options.width;
  sc.height = game.options.height;
  sc.title = "Hummbox";
  if (index == 0 && game.options.touch) sc.touchKeyboardHeight = 0.4f * static_cast<float>(sc.height);
  d.AddService<ui::Screen>(d, sc);
  engine::DeviceScope scope(d);
  // Every player presses the menu's room buttons on a screen of its own and answers the
  // microphone's system dialog there.
  overlays::PermissionDialogView::Install(d);
  if (index == 0) {
    overlays::FigureStage::Install(d);
    overlays::HouseAdView::Install(d);
    overlays::ReviewDialogView::Install(d);  // the store's review dialog, for the review prompt
    if (game.options.touch) overlays::KeyboardAreaView::Install(d);
    if (game.window) d.app().SetUrlOpener([&d](const std::string& url) { engine::OpenWithDesktop(url, d.log()); });
  }
  if (index > 0 || !game.window) scenes::PartyBot::Install(d, index, game.options.seed);
}

// Why your device's room ended: its network's last word, or the room operation's.
std::string RoomEndReason(scenes::LocalParty& party) {
  if (const std::string& why = party.core(0).LastDisconnectReason(); !why.empty()) return why;
  return party.session(0).LastJoinError().value_or("the room was closed");
}

bool RoomEnded(scenes::LocalParty& party) {
  return !party.session(0).IsSessionBusy() && (!party.session(0).IsInSession() || !party.core(0).IsRunning());
}

// What device i pressed on its way into the room, for the log of this machine.
void LogPresses(Game& game, std::size_t i) {
  scenes::LocalParty& party = *game.party;
  if (i == 0) return;  // the first device's log is this machine's already
  for (const std::string& step : party.entryReport(i).steps)
    party.dev(0).log().Info(engine::text::Format("[Hummbox] Device {0}: {1}.", static_cast<int>(i) + 1, step));
}

// In a window the person at your device presses a room button of the main menu (the code of
// --join and the party's size stand in the fields); true once the device is in the room.
bool WaitForYourPress(Game& game, const scenes::RoomPlan& first) {
  scenes::LocalParty& party = *game.party;
  engine::Device& me = party.dev(0);
  party.On(0, [&] {
    ui::UiDriver ui(me);
    auto fill = [&](const char* name, const std::string& text) {
      engine::GameObject* g = ui.Find(name);
      if (auto* field = g ? g->GetComponent<ui::InputField>() : nullptr) field->SetText(text);
    };
    if (first.kind == scenes::RoomPlan::Kind::JoinByCode) fill("SessionCodeInput", first.code);
    fill("MaxPlayersInput", std::to_string(first.capacity));
  });
  me.log().Info(first.kind == scenes::RoomPlan::Kind::JoinByCode
                    ? "[Hummbox] Press Join by Code on the main menu to join room " + first.code + "."
                    : "[Hummbox] Press a room button on the main menu to make the party's room.");
  multiplayer::SessionManager& session = party.session(0);
  long frames = 0;
  auto inRoom = [&] {
    return session.IsInSession() && !session.IsSessionBusy() && me.scenes().ActiveSceneName() == scenes::kGameSceneName;
  };
  party.WaitReal(
      [&] {
        ++frames;
        return inRoom() || !ui::Screen::Of(me).windowOpen() || me.app().quitRequested() ||
               (game.options.frames > 0 && frames >= game.options.frames);
      },
      24 * 3600);
  game.endedInMenu = !inRoom();
  return !game.endedInMenu;
}

// Your device enters the room (creates it, joins it by code, or quick-plays) — headless through
// its buttons as a bot, in a window by your own press — then every bot joins it one by one
// through its buttons; a --host also says the code and waits for the other machines' players.
bool GatherInRoom(Game& game) {
  const app::Options& o = game.options;
  scenes::LocalParty& party = *game.party;
  engine::Device& me = party.dev(0);
  scenes::RoomPlan first{.kind = scenes::RoomPlan::Kind::CreatePrivate, .capacity = 4};
  if (!o.join.empty()) first = {.kind = scenes::RoomPlan::Kind::JoinByCode, .code = o.join};
  if (o.quickPlay) first = {.kind = scenes::RoomPlan::Kind::QuickPlay};
  if (first.kind == scenes::RoomPlan::Kind::CreatePrivate && !o.host)
    first.capacity = std::clamp(static_cast<std::int32_t>(party.size()), 2, 4);
  auto failed = [&](std::size_t i) {
    const std::string& why = party.entryReport(i).problem;
    me.log().Error(
        engine::text::Format("[Hummbox] Device {0} did not get into the room: {1}", static_cast<int>(i) + 1,
                             why.empty() ? party.session(i).LastJoinError().value_or("no answer in time") : why));
    return false;
  };
  if (game.window) {
    if (!WaitForYourPress(game, first)) return false;
  } else if (!party.EnterRoom(0, first, kRoomSeconds)) {
    return failed(0);
  }
  const std::string code = party.session(0).SessionCode();
  me.log().Info(
      engine::text::Format("[Hummbox] In room {0} ({1}).", code, party.session(0).IsHost() ? "host" : "joined"));
  if (o.host) {
    // For the other machines' players: the one line they need, on its own.
    std::printf("Room code: %s\n", code.c_str());
    std::fflush(stdout);
  }
  const scenes::RoomPlan others = first.Following(code);
  for (std::size_t i = 1; i < party.size(); ++i) {
    bool in = party.EnterRoom(i, others, kRoomSeconds);
    LogPresses(game, i);
    if (!in) return failed(i);
  }
  if (!party.session(0).IsHost()) return true;
  // The host waits for everyone it expects (a person at the window starts when it likes).
  std::size_t expected = static_cast<std::size_t>(app::PlayersToWaitFor(o));
  if (o.host && !game.window)
    me.log().Info(engine::text::Format("[Hummbox] Waiting for {0} players.", static_cast<int>(expected)));
  // A host whose room or relay link fails has nobody to wait for.
  if (!game.window &&
      !party.WaitReal([&] { return party.core(0).ConnectedIds().size() >= expected || RoomEnded(party); },
                      o.host ? kHostWaitSeconds : kRoomSeconds)) {
    me.log().Error("[Hummbox] The players did not all come.");
    return false;
  }
  if (!game.window && RoomEnded(party)) {
    me.log().Error("[Hummbox] The room ended: " + RoomEndReason(party));
    return false;
  }
  if (!party.WaitPlayersReady(kRoomSeconds)) {
    me.log().Error("[Hummbox] The party did not come together.");
    return false;
  }
  return true;
}

bool SetUp(Game& game) {
  const app::Options& o = game.options;
  game.window = !o.headless && HasDisplay();
  if (!game.window) game.options.fast = true;  // nobody is watching: play at machine speed
  game.microphone = game.window && HasMicrophone();
  game.data = std::make_unique<app::DataFolder>(o.data, game.window);
  try {
    game.online = std::make_unique<app::OnlineBackend>(o.server, o.caFile, game.data->backend());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hummbox: %s\n", e.what());
    return false;
  }

  scenes::LocalPartyConfig config;
  config.players = app::LocalDevices(o);
  config.seed = o.seed;
  config.dataRoot = game.data->devices();
  config.startScreen = true;
  config.realTime = true;  // room entry and the rooms' real-time waits, whatever the clock does in the match
  config.setUpDevice = [&game](engine::Device& d, std::size_t index) { SetUpDevice(game, d, index); };
  game.party = std::make_unique<scenes::LocalParty>(config);
  scenes::LocalParty& party = *game.party;
  engine::Device& me = party.dev(0);
  me.log().Info(engine::text::Format("[Hummbox] {0} player(s) on this machine: {1}, {2}, microphone {3}.",
                                     config.players, game.window ? "window" : "headless",
                                     game.window ? "you play on device 1" : "all bots",
                                     game.microphone ? "on" : "synthetic"));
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
  bool yours = game.data->kept();  // the first device keeps its own profile
  for (std::size_t i = 0; i < party.size(); ++i) {
    party.On(i, [&] {
      profile::PlayerDataManager& profile = party.profile(i);
      if (i == 0 && (yours || !o.name.empty())) {
        if (!o.name.empty()) profile.SetPlayerName(o.name);
        return;
      }
      profile.SetPlayerName(engine::text::Format("Bot {0}", static_cast<int>(i) + (yours ? 0 : 1)));
      // Everyone wears one of the catalog's figures in turn, so the party is told apart at a glance.
      const profile::SkinDatabase& skins = scenes::GameAssets::Of(party.dev(i)).skins();
      const std::string skin = skins.Get(static_cast<std::int32_t>(i) % skins.Count())->SkinId();
      profile.AddOwnedSkin(skin);
      profile.SetSelectedSkin(skin);
    });
  }
  me.log().Info(engine::text::Format("[Hummbox] First player {0}: {1} tickets, {2} coins, wearing {3}.",
                                     party.profile(0).PlayerName(), party.profile(0).PlayerTickets(),
                                     party.profile(0).PlayerCoins(), party.profile(0).SelectedSkinId()));
  if (!GatherInRoom(game)) return false;
  if (o.rounds > 0)
    for (std::size_t i = 0; i < party.size(); ++i)
      if (auto* gm = party.controller(i)) gm->totalRounds = o.rounds;
  if (!o.tour.empty()) game.tour = std::make_unique<app::ScreenTour>(party, o.tour);
  return true;
}

// The final board as device 0 sees it: one line per slot, "Board: slot N, NAME, L likes, D dislikes".
void LogFinalBoard(scenes::LocalParty& party) {
  engine::Device& me = party.dev(0);
  party.On(0, [&] {
    match::ImitorVotingManager* voting = party.voting(0);
    match::ImitorGameManager* gm = party.controller(0);
    if (!voting || !gm) return;
    std::vector<match::ImitorPlayer*> players = gm->GetPlayers();
    std::sort(players.begin(), players.end(), [](auto* a, auto* b) { return a->PlayerIndex() < b->PlayerIndex(); });
    for (match::ImitorPlayer* p : players)
      me.log().Info(engine::text::Format("[Hummbox] Board: slot {0}, {1}, {2} likes, {3} dislikes.",
                                         p->PlayerIndex() + 1, p->PlayerName(), voting->GetTotalLikes(p->PlayerIndex()),
                                         voting->GetTotalDislikes(p->PlayerIndex())));
  });
}

// Frames until the match is over, the window closes or the frame budget is spent; the exit code.
int Loop(Game& game) {
  const app::Options& o = game.options;
  scenes::LocalParty& party = *game.party;
  engine::Device& me = party.dev(0);
  ui::Screen& screen = ui::Screen::Of(me);
  // Fast, the clock still leaves the relay's link a moment each frame, so a vote or a take sent
  // over it lands in the window it was meant for. With players on other machines (a shared
  // server), every machine's clock runs at one pace, kSharedFastPace times real time, however
  // fast each machine draws its frames: a vote cast in time on one is in time on the host.
  const bool sharedServer = o.fast && !o.server.empty();
  engine::FramePacer pacer(sharedServer ? static_cast<int>(60 * kSharedFastPace) : 60);
  long frame = 0;
  double startAt = party.party().clock().Now() + kLobbySeconds, endAt = -1;
  auto endRealAt = std::chrono::steady_clock::now();
  // A person at the window presses start; headless, the host's bot does once the lobby has shown.
  bool started = game.window || !party.session(0).IsHost();
  while (true) {
    party.StepFrame();
    ++frame;
    double t = party.party().clock().Now();
    if (game.tour) game.tour->AfterFrame(!started && t + party.config().frameStep >= startAt);
    if (!started && t >= startAt) {
      if (!party.StartMatch(kRoomSeconds)) {
        me.log().Error("[Hummbox] The match did not start.");
        return 1;
      }
      started = true;
    }
    auto* gm = party.controller(0);
    if (gm && endAt < 0 && gm->CurrentState() == match::ImitorGameState::FinalScore) {
      me.log().Info("[Hummbox] The match is over.");
      LogFinalBoard(party);
      // A player reads the board in the window; headless, the board still gets a moment to build.
      endAt = t + (game.window ? 1e9 : 3.0);
      // ... and, as the host's going ends the room, the players on other machines a moment of
      // real time to see the final board too.
      endRealAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
    if (o.frames > 0 && frame >= o.frames) return 0;
    if (game.tour && game.tour->done()) return 0;
    if (!game.window && endAt < 0 && t > kMaxHeadlessSeconds) {
      me.log().Error("[Hummbox] The match did not finish.");
      return 1;
    }
    if (endAt >= 0 && t >= endAt && std::chrono::steady_clock::now() >= endRealAt) return 0;
    if (!game.window && endAt < 0 && !party.session(0).IsInSession() && !party.session(0).IsSessionBusy()) {
      me.log().Error("[Hummbox] The room ended before the match did: " + RoomEndReason(party));
      return 1;
    }
    if (game.window && !screen.windowOpen()) return 0;
    if (me.app().quitRequested()) return 0;
    // The shared clock follows real time: each frame steps by the real time since the last, at
    // the frame rate your device's screens ask for (the menu's 120, say).
    if (!o.fast) {
      pacer.SetFrameRate(me.app().targetFrameRate());
      party.party().SetFrameStep(std::clamp(pacer.Wait(), 1.0 / 240, 0.1));
    } else if (sharedServer)
      party.party().SetFrameStep(std::clamp(kSharedFastPace * pacer.Wait(), 1.0 / 240, 0.1));
    else
      std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// Pending saves, the last screenshot, then the party goes down; the exit code.
int ShutDown(Game& game, int code) {
  scenes::LocalParty& party = *game.party;
  engine::Device& me = party.dev(0);
  // Quitting saves what is not saved yet; give those saves a moment to land.
  for (std::size_t i = 0; i < party.size(); ++i) party.On(i, [&] { party.dev(i).NotifyQuit(); });
  // ... and a room call on its way (a leave as the host went) a moment to be answered, so no
  // request is still out when the devices go.
  party.WaitReal(
      [&] {
        for (std::size_t i = 0; i < party.size(); ++i)
          if (party.profile(i).HasUnsavedChanges() || party.session(i).IsSessionBusy()) return false;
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
  if (options->help) {
    std::fputs(app::Usage().c_str(), stdout);
    return 0;
  }
  Game game;
  game.options = *options;
  if (!SetUp(game)) return game.endedInMenu ? ShutDown(game, 0) : 1;
  return ShutDown(game, Loop(game));
}
