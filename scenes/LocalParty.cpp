/*
 * Runs a whole match party inside one process: several devices, stepped together, joined by a
 * loopback network and sharing one backend, with device 0 as the host. A party connects either
 * directly, through StartHost, LoadGame, StartClient and SpawnPlayers, or by walking each device
 * through the menu with EnterRoom; StartMatch then presses the host's start button. The waiting
 * methods advance the devices frame by frame until a condition holds or time runs out.
 */
#include "scenes/LocalParty.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "match/ImitorUIManager.h"
#include "platform/net/NetObject.h"
#include "platform/overlays/PermissionDialogView.h"
#include "platform/sessions/OnlineServices.h"
#include "scenes/GameScene.h"
#include "scenes/MainMenuScene.h"
#include "scenes/StartScene.h"

namespace hummbox::scenes {

// The parameter is moved into config_, so the other initializers read config_ instead. It must
// stay declared ahead of them in the class, because members are initialized in declaration order.
LocalParty::LocalParty(LocalPartyConfig config)
    : config_(std::move(config)),
      party_(config_.frameStep),
      hub_(net::LoopbackHub::Create()),
      backend_(config_.backend ? config_.backend : std::make_shared<server::embedded::EmbeddedBackend>()) {
  for (int i = 0; i < config_.players; ++i) AddDevice(static_cast<std::size_t>(i));
}

LocalParty::~LocalParty() {
  // Take the network down while every device still stands, so no peer hears of a half-gone one.
  for (std::size_t i = 0; i < size(); ++i) {
    engine::DeviceScope scope(dev(i));
    if (auto* net = dev(i).FindService<net::NetCore>()) net->Shutdown(true);
  }
}

// Appends exactly one entry to each per-device vector, a null or empty one where nothing applies,
// so that index i means the same device in all of them.
void LocalParty::AddDevice(std::size_t index) {
  engine::DeviceConfig deviceConfig =
      party_.Config(index == 0 ? std::string("host") : "client" + std::to_string(index));
  deviceConfig.seed = config_.seed + static_cast<std::uint32_t>(index);
  if (!config_.dataRoot.empty()) deviceConfig.dataFolder = config_.dataRoot / deviceConfig.name;
  if (config_.realTime) deviceConfig.realClock = std::make_shared<engine::SteadyClock>();
  engine::Device& d = party_.AddDevice(deviceConfig);
  engine::DeviceScope scope(d);
  if (config_.setUpDevice) config_.setUpDevice(d, index);
  if (sessions::OnlineServices::Find(d))
    online_.push_back(nullptr);
  else
    online_.push_back(
        std::make_unique<server::embedded::EmbeddedClients>(server::embedded::InstallEmbeddedServices(d, backend_)));

  RegisterStartScene(d);
  RegisterMainMenuScene(d);
  RegisterGameScene(d);
  // The start scene's objects stay; without its screen, the menu is loaded in its place at once.
  d.scenes().LoadSceneNow(std::string(kStartSceneName));
  if (!config_.startScreen) d.scenes().LoadSceneNow(std::string(kMainMenuSceneName));
  profiles_.push_back(profile::PlayerDataManager::Instance());
  sessions_.push_back(multiplayer::SessionManager::Instance());
  found_.emplace_back();
  entryReports_.emplace_back();

  net::NetCore& net = net::NetCore::Install(d);
  net.Config().version = multiplayer::SessionManager::MultiplayerVersionCode;
  net.Config().templates = NetworkTemplates();
  transports_.push_back(hub_->CreateTransport(d));
}

// Finds a scene object once and reuses it while it lives. When the handle goes empty the next call
// searches again, and the result is null while no such object exists.
template <class T>
T* LocalParty::Held(engine::Handle<T>& held, std::size_t i) {
  if (T* alive = held.Get()) return alive;
  held = dev(i).FindObjectOfType<T>(true);
  return held.Get();
}

match::ImitorGameManager* LocalParty::controller(std::size_t i) { return Held(found_.at(i).controller, i); }

match::ImitorVotingManager* LocalParty::voting(std::size_t i) { return Held(found_.at(i).voting, i); }

match::ImitorRecordingManager* LocalParty::recorder(std::size_t i) { return Held(found_.at(i).recorder, i); }

// Gives the player of clientId as device i sees it; null when the peer is unknown there or has no
// player object yet.
match::ImitorPlayer* LocalParty::player(std::size_t i, net::ClientId clientId) {
  net::PeerInfo* peer = core(i).Peer(clientId);
  net::NetObject* object = peer ? peer->playerObject.Get() : nullptr;
  return object ? object->GetComponent<match::ImitorPlayer>() : nullptr;
}

match::ImitorPlayer* LocalParty::localPlayer(std::size_t i) {
  return On(i, [&]() -> match::ImitorPlayer* {
    match::ImitorGameManager* manager = controller(i);
    return manager ? manager->GetLocalPlayer() : nullptr;
  });
}

bool LocalParty::WaitInitialized(double realSeconds) {
  auto all = [&] {
    for (std::size_t i = 0; i < size(); ++i) {
      if (!session(i).IsInitialized()) return false;
      if (config_.startScreen && dev(i).scenes().ActiveSceneName() != kMainMenuSceneName) return false;
    }
    return true;
  };
  // A chain that has ended without success will not succeed by waiting.
  auto anyFailed = [&] {
    for (std::size_t i = 0; i < size(); ++i) {
      multiplayer::SessionManager& s = session(i);
      if (!s.IsInitialized() && !s.IsInitializing() && !s.InitializationStatus().empty()) return true;
    }
    return false;
  };
  WaitReal([&] { return all() || anyFailed(); }, realSeconds);
  return all();
}

// Steps the party until done holds or realSeconds of wall-clock time pass. The condition is tested
// before the deadline, so one that already holds returns true without a frame, even with zero
// seconds.
bool LocalParty::WaitReal(const std::function<bool()>& done, double realSeconds) {
  using Clock = std::chrono::steady_clock;
  auto until = Clock::now() + std::chrono::duration<double>(realSeconds);
  // Kept to be restored at the end, since real-time mode replaces the frame step with the measured
  // gap, held between 0.0001 and 0.1 s: a 3 s stall advances the game by 0.1 s.
  const double step = party_.frameStep();
  auto last = Clock::now();
  bool ok = true;
  while (!done()) {
    auto now = Clock::now();
    if (now >= until) {
      ok = false;
      break;
    }
    // A stalled frame does not leap the clock ahead.
    if (config_.realTime) party_.SetFrameStep(std::clamp(std::chrono::duration<double>(now - last).count(), 1e-4, 0.1));
    last = now;
    party_.StepFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  party_.SetFrameStep(step);
  return ok;
}

bool LocalParty::StartHost() {
  return On(0, [&] {
    session(0).BeginHostedRoom(config_.roomCode, true);
    return core(0).StartHost(transports_[0]);
  });
}

// Started only reports that the load began, so the host also waits until its match controller is
// spawned.
bool LocalParty::LoadGame() {
  bool started =
      On(0, [&] { return core(0).Scenes()->LoadForAll(std::string(kGameSceneName)) == net::SceneLoadStatus::Started; });
  return started && Run([&] { return controller(0) && controller(0)->IsSpawned(); }, config_.joinSeconds);
}

bool LocalParty::StartClient(std::size_t i) {
  return On(i, [&] {
    session(i).BeginHostedRoom(config_.roomCode, false);
    return core(i).StartClient(transports_.at(i));
  });
}

bool LocalParty::WaitJoined(std::size_t i) {
  return Run([&] { return core(i).IsConnected() && controller(i) && controller(i)->IsSpawned(); }, config_.joinSeconds);
}

bool LocalParty::StartAll() {
  if (!StartHost() || !LoadGame()) return false;
  // All clients are started before any is waited for, so their joins overlap instead of running
  // one after another.
  for (std::size_t i = 1; i < size(); ++i)
    if (!StartClient(i)) return false;
  for (std::size_t i = 1; i < size(); ++i)
    if (!WaitJoined(i)) return false;
  return Run([&] { return core(0).ConnectedIds().size() == size(); }, config_.joinSeconds);
}

// Can be called again: a client that already has a player is skipped and not counted. With four
// clients, one already spawned and one failing, the result is 2.
int LocalParty::SpawnPlayers() {
  return On(0, [&] {
    int spawned = 0;
    // A copy: a client whose player object fails is disconnected on the spot.
    std::vector<net::ClientId> ids = core(0).ConnectedIds();
    for (net::ClientId clientId : ids) {
      if (player(0, clientId)) continue;
      session(0).TrySpawnPlayer(clientId);
      if (player(0, clientId)) ++spawned;
    }
    return spawned;
  });
}

bool LocalParty::StartWithPlayers() {
  if (!StartAll()) return false;
  SpawnPlayers();
  return Run(
      [&] { return EveryPlayerInitialized(); },
      config_.joinSeconds);
}

bool LocalParty::EnterRoom(std::size_t i, const RoomPlan& plan, double realSeconds) {
  engine::Device& d = dev(i);
  // The microphone's system dialog needs its view for a press to answer it.
  On(i, [&] {
    if (!d.FindObjectOfType<overlays::PermissionDialogView>(true)) overlays::PermissionDialogView::Install(d);
  });
  MenuRoomEntry entry(d, plan);
  MenuRoomEntry::Progress progress = MenuRoomEntry::Progress::Pending;
  // The outcome is read from progress, not from WaitReal: still pending afterwards means time ran
  // out, and the entry is told to give up before its report is stored.
  WaitReal(
      [&] {
        progress = On(i, [&] { return entry.Step(); });
        return progress != MenuRoomEntry::Progress::Pending;
      },
      realSeconds);
  if (progress == MenuRoomEntry::Progress::Pending) On(i, [&] { entry.GiveUp(); });
  entryReports_.at(i) = entry.report();
  return progress == MenuRoomEntry::Progress::InRoom;
}

// Device 0 goes first because the others need its session code. The limit applies to each entry
// and again to the final wait, so four devices at 30 s can take up to 150 s.
bool LocalParty::GatherInRoom(const RoomPlan& first, double realSeconds) {
  if (!EnterRoom(0, first, realSeconds)) return false;
  const RoomPlan others = first.Following(session(0).SessionCode());
  for (std::size_t i = 1; i < size(); ++i)
    if (!EnterRoom(i, others, realSeconds)) return false;
  return WaitPlayersReady(realSeconds);
}

// Checks the players on every device, not just on the host: three devices with three clients make
// nine lookups. The ids come from the host's current list of connections.
bool LocalParty::EveryPlayerInitialized() {
  for (std::size_t i = 0; i < size(); ++i)
    for (net::ClientId clientId : core(0).ConnectedIds()) {
      match::ImitorPlayer* p = player(i, clientId);
      if (!p || !p->IsInitialized()) return false;
    }
  return true;
}

bool LocalParty::WaitPlayersReady(double realSeconds) {
  return WaitReal(
      [&] { return EveryPlayerInitialized(); },
      realSeconds);
}

bool LocalParty::StartMatch(double realSeconds) {
  auto wait = [&](const std::function<bool()>& done) {
    return realSeconds > 0 ? WaitReal(done, realSeconds) : Run(done, config_.joinSeconds);
  };
  // The host's start button, pressed as a player would once the HUD lets it; the ticket gate and
  // the match loop follow from there.
  auto startButton = [&]() -> ui::Button* {
    auto* hud = dev(0).FindObjectOfType<match::ImitorUIManager>();
    return hud ? hud->startGameButton.Get() : nullptr;
  };
  if (!wait([&] { return On(0, [&] { return startButton() && startButton()->IsInteractable(); }); })) return false;
  if (!On(0, [&] { return startButton()->Press(); })) return false;
  // The wait ends when the match starts or ticket validation is over, so GameStarted then tells
  // success from refusal. The final call needs no null check, because a successful wait has just
  // seen a controller.
  return wait([&] {
           match::ImitorGameManager* manager = controller(0);
           return manager && (manager->GameStarted() || !manager->IsTicketValidationInProgress());
         }) &&
         controller(0)->GameStarted();
}

}  // namespace hummbox::scenes
