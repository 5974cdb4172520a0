// LocalParty: a whole room in one process — a host and its clients as devices of one
// engine::Party (one manual clock at a fixed frame step), joined by a loopback hub. Each device
// has its networking set up as a real device's is (protocol version, the network templates), its
// online services over one backend the devices share (in-process unless the set-up hook installs
// others), the start scene with its long-lived objects (so each device signs in and loads its
// profile through the start-up chain), "MainMenu" and "Game" in its build, and whatever its
// set-up hook installs (audio, a screen). The game runs it for its local party; tests and
// benchmarks build on it.
//
//   scenes::LocalParty party({.players = 4});
//   party.StartWithPlayers();   // host up, "Game" everywhere, clients joined, players spawned
//   // or, as the game does, through rooms: device 0 creates one, the others join by its code
//   party.GatherInRoom({.kind = scenes::RoomPlan::Kind::CreatePrivate});
//   party.StartMatch();
//   party.Run([&] { return party.controller(0)->CurrentState() == match::ImitorGameState::FinalScore; }, 2000);
//
// Game code always runs inside its device's frame: calls into it from outside a frame go
// through On(i, fn), which makes device i current. Every wait here is bounded in clock time.
//
// Needs: platform/engine (Party), platform/net (NetCore, loopback transport), match, profile,
// multiplayer (SessionManager), server/embedded, scenes/GameScene, scenes/StartScene,
// scenes/MenuRoomEntry, platform/overlays (the system dialog's view).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorRecordingManager.h"
#include "match/ImitorVotingManager.h"
#include "multiplayer/SessionManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Party.h"
#include "platform/net/LoopbackTransport.h"
#include "platform/net/NetCore.h"
#include "profile/PlayerDataManager.h"
#include "scenes/MenuRoomEntry.h"
#include "server/embedded/InstallEmbedded.h"

namespace hummbox::scenes {

struct LocalPartyConfig {
  int players = 4;                // devices; the first hosts
  double frameStep = 1.0 / 60.0;  // seconds per frame of the shared clock
  std::uint32_t seed = 7;         // device i draws its random numbers from seed + i
  // Called for each device right after it is made, before any scene loads (install audio, a
  // screen, online services of its own...).
  std::function<void(engine::Device&, std::size_t index)> setUpDevice;
  // The backend of the devices without online services of their own; none: a new in-memory one.
  std::shared_ptr<server::embedded::EmbeddedBackend> backend;
  // Where device i keeps its data (dataRoot/<device name>); empty: a temporary folder each.
  std::filesystem::path dataRoot;
  std::string roomCode = "LOCAL1";  // the room every device stands in
  double joinSeconds = 10;          // clock time each step of starting the party may take
  // Each device goes through its start screen, which loads "MainMenu" once its chain is done (as
  // the game does); otherwise the menu is loaded at once and the chain runs behind it.
  bool startScreen = false;
  // As in the game: the waits in real seconds step the shared clock by the real time that passed,
  // and every device reads real time (RealtimeNow) from the machine, whatever its clock does.
  bool realTime = false;
};

class LocalParty {
 public:
  explicit LocalParty(LocalPartyConfig config = {});
  ~LocalParty();
  LocalParty(const LocalParty&) = delete;
  LocalParty& operator=(const LocalParty&) = delete;

  const LocalPartyConfig& config() const { return config_; }
  engine::Party& party() { return party_; }
  engine::Device& dev(std::size_t i) { return party_.device(i); }
  std::size_t size() const { return party_.size(); }
  net::NetCore& core(std::size_t i) { return *dev(i).FindService<net::NetCore>(); }
  net::LoopbackHub& hub() { return *hub_; }
  net::LoopbackTransport& transport(std::size_t i) { return *transports_.at(i); }
  // The client id device i has (0 for the host), once connected.
  net::ClientId id(std::size_t i) { return core(i).LocalId(); }

  // Device i's objects of the loaded "Game" scene, or none (found once, then held while they live).
  match::ImitorGameManager* controller(std::size_t i);
  match::ImitorVotingManager* voting(std::size_t i);
  match::ImitorRecordingManager* recorder(std::size_t i);
  // Device i's view of client `clientId`'s player object, or none.
  match::ImitorPlayer* player(std::size_t i, net::ClientId clientId);
  // Device i's own player object, or none.
  match::ImitorPlayer* localPlayer(std::size_t i);
  profile::PlayerDataManager& profile(std::size_t i) { return *profiles_.at(i); }
  multiplayer::SessionManager& session(std::size_t i) { return *sessions_.at(i); }
  const std::shared_ptr<server::embedded::EmbeddedBackend>& backend() const { return backend_; }
  // Device i's in-process clients; none when its set-up hook installed online services of its own.
  server::embedded::EmbeddedClients* online(std::size_t i) { return online_.at(i).get(); }

  // Until every device's start-up chain has succeeded (true) or one has failed, at most
  // `realSeconds` of real time; with start screens, until every device shows "MainMenu" too.
  bool WaitInitialized(double realSeconds = 20);
  // The steps of StartAll, for callers that join devices one by one.
  bool StartHost();
  // Host: networked load of "Game" for everyone, until the host's controller is spawned.
  bool LoadGame();
  bool StartClient(std::size_t i);
  // Until client i is connected and its controller spawned.
  bool WaitJoined(std::size_t i);

  // Host up, "Game" loaded for everyone, every client joined.
  bool StartAll();
  // Host: SessionManager::TrySpawnPlayer for each connected client without a player object.
  // Returns how many got one; a client without a free slot is left for the next call.
  int SpawnPlayers();
  // StartAll, SpawnPlayers, then until every device sees every player initialized.
  bool StartWithPlayers();
  // Through rooms, as players come together: device i enters a room as `plan` says, through the
  // main menu's room buttons on its own screen (MenuRoomEntry; the system dialog's view is
  // installed first when the device has none), over the room client its online services hold
  // (which starts its networking); true once it stands in "Game" in the room. Bounded by
  // `realSeconds` of real time, as a room client over HTTP answers in real time.
  bool EnterRoom(std::size_t i, const RoomPlan& plan, double realSeconds = 30);
  // What device i's last EnterRoom pressed, and why it failed if it did.
  const RoomEntryReport& entryReport(std::size_t i) const { return entryReports_.at(i); }
  // The whole party through rooms: device 0 enters by `first`, then each other device in turn
  // joins by device 0's code (quick play when `first` is quick play); then until every device
  // sees every player initialized.
  bool GatherInRoom(const RoomPlan& first, double realSeconds = 30);
  // Until every device sees every player the host has connected initialized (real time).
  bool WaitPlayersReady(double realSeconds = 30);
  // Presses the host's start button once the HUD allows it, then waits out the ticket gate.
  // True when the match started. With `realSeconds`, each wait is bounded in real time instead of
  // clock time (online services over HTTP answer in real time, however fast the clock runs).
  bool StartMatch(double realSeconds = 0);

  template <class F>
  decltype(auto) On(std::size_t i, F&& f) {
    engine::DeviceScope scope(dev(i));
    return f();
  }
  // Steps frames until `done` holds (checked after each frame), at most `maxSeconds` of clock time.
  bool Run(const std::function<bool()>& done, double maxSeconds) { return party_.RunUntil(done, maxSeconds); }
  void StepFrame() { party_.StepFrame(); }
  // Steps frames until `done` holds, at most `realSeconds` of real time: for answers that come in
  // real time (a backend over HTTP), however fast the shared clock runs.
  bool WaitReal(const std::function<bool()>& done, double realSeconds);

 private:
  void AddDevice(std::size_t index);
  // Every device sees every connected client's player object initialized.
  bool EveryPlayerInitialized();

  LocalPartyConfig config_;
  engine::Party party_;
  std::shared_ptr<net::LoopbackHub> hub_;
  std::shared_ptr<server::embedded::EmbeddedBackend> backend_;
  std::vector<std::unique_ptr<server::embedded::EmbeddedClients>> online_;
  std::vector<std::shared_ptr<net::LoopbackTransport>> transports_;
  std::vector<profile::PlayerDataManager*> profiles_;
  std::vector<multiplayer::SessionManager*> sessions_;
  std::vector<RoomEntryReport> entryReports_;
  // The scene objects found on each device, held while they live: callers ask every frame.
  struct Found {
    engine::Handle<match::ImitorGameManager> controller;
    engine::Handle<match::ImitorVotingManager> voting;
    engine::Handle<match::ImitorRecordingManager> recorder;
  };
  std::vector<Found> found_;
  template <class T>
  T* Held(engine::Handle<T>& held, std::size_t i);
};

}  // namespace hummbox::scenes
