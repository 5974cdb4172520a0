// The in-process room client on devices of a manual-clock party: rooms over the server's own
// room service, networking started over the in-process relay, all-or-nothing failures, the
// liveness rules, and the hooks tests drive.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/Party.h"
#include "platform/net/NetCore.h"
#include "platform/sessions/OnlineServices.h"
#include "platform/sessions/SessionServiceException.h"
#include "server/embedded/EmbeddedRelay.h"
#include "server/embedded/InstallEmbedded.h"

using namespace hummbox;
using namespace hummbox::server::embedded;
using namespace hummbox::sessions;

namespace {

// Builds the room every test starts from, with three indexed properties. Slot1 and Slot2 must
// agree with QuickFilters: a room made with quickPlay true stores "1" in Slot2 and can match, one
// made with false stores "0" and cannot. Slot3 holds the instance, which lets a search name one
// room or leave it out.
RoomCreateOptions Options(bool quickPlay, const std::string& instance) {
  RoomCreateOptions o;
  o.name = "Hummbox Room";
  o.maxPlayers = 4;
  o.properties = {{"multiplayerVersion", {"6:1", Visibility::Public, IndexSlot::Slot1}},
                  {"quickPlay", {quickPlay ? "1" : "0", Visibility::Public, IndexSlot::Slot2}},
                  {"roomInstance", {instance, Visibility::Public, IndexSlot::Slot3}}};
  return o;
}

// The values are text, numbers included, and repeat what Options writes. Changing the version
// there without changing it here would leave the quick match test with nothing to find.
std::vector<RoomFilter> QuickFilters() {
  return {{FilterField::Slot1, FilterOp::Eq, "6:1"},
          {FilterField::Slot2, FilterOp::Eq, "1"},
          {FilterField::AvailableSlots, FilterOp::Ge, "1"}};
}

// Three signed-in devices share one backend: 0 hosts in most tests, 1 joins, 2 is the outsider or
// second member. Nothing moves until the party is stepped, so each wait goes through
// party.RunUntil or StepSeconds, and calls on a device's services are made inside On, under that
// device's scope.
class EmbeddedRoomsTest : public ::testing::Test {
 protected:
  EmbeddedRoomsTest() {
    // The process id and test name keep tests that run at the same time out of each other's data.
    // The folder is cleared first because a process id can come round again after a run that did
    // not clean up.
    folder = std::filesystem::temp_directory_path() / ("hummbox-rooms-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    for (const char* name : {"host", "guest", "third"}) {
      auto config = party.Config(name);
      config.dataFolder = folder / name;
      engine::Device& d = party.AddDevice(config);
      clients.push_back(std::make_unique<EmbeddedClients>(InstallEmbeddedServices(d, backend)));
      auto& core = net::NetCore::Install(d);
      // Taken after the push, so it equals the device's index in the party as well as in clients.
      // The handlers copy it because the loop variable is gone by the time they run.
      std::size_t i = clients.size() - 1;
      core.ClientConnected.Subscribe([this, i](net::ClientId id) { events[i].push_back("+" + std::to_string(id)); });
      core.ClientDisconnected.Subscribe([this, i](net::ClientId id) { events[i].push_back("-" + std::to_string(id)); });
      engine::DeviceScope scope(d);
      Settle(clients.back()->signIn.InitializeServicesAsync());
      Settle(clients.back()->signIn.SignInAnonymouslyAsync());
    }
  }
  ~EmbeddedRoomsTest() override { std::filesystem::remove_all(folder); }

  // Waits at most the given seconds of party time and hands the task back even if it is still
  // pending, so callers must check its state. Ok and Failure pass a copy and then read their own
  // task, which relies on copies of a Task sharing one state.
  template <class T>
  engine::Task<T> Settle(engine::Task<T> task, double seconds = 5) {
    party.RunUntil([&] { return task.IsCompleted(); }, seconds);
    return task;
  }
  RoomService& Rooms(std::size_t i) { return OnlineServices::Of(party.device(i)).Rooms(); }
  // The constructor has already installed the core and subscribed to it; the tests rely on a
  // repeated Install giving that same core back.
  net::NetCore& Core(std::size_t i) { return net::NetCore::Install(party.device(i)); }
  // The scope ends when f returns, so a task started in one On is still pending when it reaches Ok
  // or Failure, and those open a second scope on the same device to settle it.
  template <class F>
  auto On(std::size_t i, F&& f) {
    engine::DeviceScope scope(party.device(i));
    return f();
  }
  // Returns null after recording a failure, since a gtest ASSERT cannot be used in a function that
  // returns a value. Callers that go on to use the room assert on it first.
  std::shared_ptr<Room> Ok(std::size_t i, engine::Task<std::shared_ptr<Room>> task) {
    On(i, [&] { Settle(task); });
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
    return task.IsCompletedSuccessfully() ? task.Result() : nullptr;
  }
  // Turns a failure into "code: message" so one comparison covers both. A task that is still
  // pending after the wait is not faulted either, so it also reads "(no failure)".
  template <class T>
  std::string Failure(std::size_t i, engine::Task<T> task) {
    On(i, [&] { Settle(task); });
    if (!task.IsFaulted()) return "(no failure)";
    try {
      std::rethrow_exception(task.Exception());
    } catch (const SessionServiceException& e) {
      return e.Code() + ": " + e.what();
    } catch (...) {
      return "(another kind: " + task.ErrorMessage() + ")";
    }
  }
  // A room hosted by device 0, opened the way the game's host opens it.
  std::shared_ptr<Room> OpenRoom(bool quickPlay, const std::string& instance = "r1") {
    auto room = Ok(0, On(0, [&] { return Rooms(0).CreateAsync(Options(quickPlay, instance)); }));
    if (!room) return room;
    On(0, [&] {
      // A new room starts private and locked. With quickPlay true it becomes public and queries
      // can list it; with false it stays private and is reached by its code. Unlocking is needed
      // in both cases, as a locked room refuses even the right code.
      room->HostControls().SetPrivate(!quickPlay);
      room->HostControls().SetLocked(false);
      Settle(room->HostControls().SaveAsync());
    });
    return room;
  }
  // A join returns once networking is running, which is earlier than being connected. Tests that
  // read ids or expect disconnect events wait here first.
  bool Connected(std::size_t i) {
    return party.RunUntil([&] { return Core(i).IsConnected(); }, 5);
  }

  std::filesystem::path folder;
  engine::Party party;
  std::shared_ptr<EmbeddedBackend> backend = std::make_shared<EmbeddedBackend>();
  // Declared after party and backend, so it is destroyed before them. The index is the device's
  // index.
  std::vector<std::unique_ptr<EmbeddedClients>> clients;
  // One list per device index, "+1" for client 1 connecting and "-1" for it leaving, in the order
  // they came.
  std::map<std::size_t, std::vector<std::string>> events;
};

TEST_F(EmbeddedRoomsTest, CreatingAndJoiningByCodeStartTheNetworkAsHostAndClient) {
  auto room = Ok(0, On(0, [&] { return Rooms(0).CreateAsync(Options(false, "r1")); }));
  ASSERT_TRUE(room);
  EXPECT_TRUE(room->IsHost());
  EXPECT_TRUE(room->IsLocked() && room->IsPrivate());
  EXPECT_TRUE(Core(0).IsServer());
  EXPECT_EQ(Core(0).LocalId(), 0u);
  // Locked until its host opens it, and told as a missing code is.
  EXPECT_EQ(Failure(1, On(1, [&] { return Rooms(1).JoinByCodeAsync(room->Code(), {}); })),
            "room_not_found: Room not found.");
  EXPECT_FALSE(Core(1).IsRunning());

  On(0, [&] {
    room->HostControls().SetLocked(false);
    Settle(room->HostControls().SaveAsync());
  });
  EXPECT_FALSE(room->IsLocked());
  EXPECT_TRUE(room->IsPrivate());
  auto joined = Ok(1, On(1, [&] { return Rooms(1).JoinByCodeAsync(room->Code(), {}); }));
  ASSERT_TRUE(joined);
  EXPECT_FALSE(joined->IsHost());
  EXPECT_EQ(joined->PlayerCount(), 2);
  EXPECT_EQ(joined->Properties().at("roomInstance").value, "r1");
  // Running but perhaps not yet connected: the local id is read only after the wait below.
  EXPECT_TRUE(Core(1).IsRunning() && !Core(1).IsServer());
  ASSERT_TRUE(Connected(1));
  EXPECT_EQ(Core(1).LocalId(), 1u);
  EXPECT_EQ(Core(0).ConnectedIds(), (std::vector<net::ClientId>{0, 1}));
  EXPECT_THROW(joined->HostControls(), SessionServiceException);

  // The call log holds what was sent, the code included.
  auto bodies = clients[1]->rooms.Hooks().BodiesOf("JoinRoomByCode");
  // The refused join is logged too, so the successful one is the second entry.
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_NE(bodies[1].find(room->Code()), std::string::npos);
}

TEST_F(EmbeddedRoomsTest, AFailedCallOrANetworkThatWillNotStartLeavesNothingBehind) {
  auto room = OpenRoom(false);
  ASSERT_TRUE(room);
  clients[1]->rooms.Hooks().FailNext("JoinRoomByCode", 1);
  EXPECT_EQ(Failure(1, On(1, [&] { return Rooms(1).JoinByCodeAsync(room->Code(), {}); })),
            "service_unavailable: Room service unavailable.");
  EXPECT_FALSE(Core(1).IsRunning());

  // A network already running on the device: the seat is given back and that network is left alone.
  auto other = std::make_shared<net::LoopbackTransport>(net::LoopbackHub::Create(), party.device(1));
  // This host sits on a hub of its own and occupies the device's core. The join below therefore
  // gets its seat from the room service and fails only at the later step of starting the network.
  ASSERT_TRUE(On(1, [&] { return Core(1).StartHost(other); }));
  EXPECT_EQ(Failure(1, On(1, [&] { return Rooms(1).JoinByCodeAsync(room->Code(), {}); })),
            "relay_unavailable: Could not connect to the relay.");
  EXPECT_TRUE(Core(1).IsServer());
  // Asked of the backend as the host: a count of 1 is the host alone, so the guest's seat was
  // really released and not just forgotten on the device.
  EXPECT_EQ(backend->Rooms().Get(room->Snapshot().hostPlayerId, room->Id()).PlayerCount(), 1);

  // The same for a host: its new room is deleted again.
  EXPECT_EQ(Failure(1, On(1, [&] { return Rooms(1).CreateAsync(Options(false, "r2")); })),
            "relay_unavailable: Could not connect to the relay.");
  EXPECT_TRUE(backend->Rooms().Query({}).size() <= 1);
  // The query above allows for one room, so this count is what shows that the failed create sent
  // its own delete.
  EXPECT_EQ(clients[1]->rooms.Hooks().CountOf("DeleteRoom"), 1u);
}

TEST_F(EmbeddedRoomsTest, QuickMatchCreatesAfterItsSearchThenOthersMatchIntoTheOpenedRoom) {
  QuickMatchOptions match{QuickFilters(), 1.0, true};
  double start = party.device(0).time().RealtimeNow();
  auto created = Ok(0, On(0, [&] { return Rooms(0).MatchOrCreateAsync(match, Options(true, "q1")); }));
  ASSERT_TRUE(created);
  EXPECT_TRUE(created->IsHost());
  // With no room to match, the search uses up its whole timeout of 1 second on the device's clock
  // before a room is created.
  EXPECT_GE(party.device(0).time().RealtimeNow() - start, 1.0);
  On(0, [&] {
    created->HostControls().SetPrivate(false);
    created->HostControls().SetLocked(false);
    Settle(created->HostControls().SaveAsync());
  });

  // A failed room is skipped by its instance id.
  auto skip = match;
  // Room q1 is open and passes the first three filters, so without this one device 2 would join
  // it. With it and a timeout of 0, device 2 gets its own room, q2.
  skip.filters.push_back({FilterField::Slot3, FilterOp::Ne, "q1"});
  skip.timeoutSeconds = 0;
  auto own = Ok(2, On(2, [&] { return Rooms(2).MatchOrCreateAsync(skip, Options(true, "q2")); }));
  ASSERT_TRUE(own);
  EXPECT_TRUE(own->IsHost());

  auto summaries = On(1, [&] { return Settle(Rooms(1).QueryAsync(QuickFilters())); });
  ASSERT_TRUE(summaries.IsCompletedSuccessfully());
  ASSERT_EQ(summaries.Result().size(), 1u);  // the other room is still private and locked
  EXPECT_EQ(summaries.Result()[0].publicProperties.at("roomInstance"), "q1");

  auto joined = Ok(1, On(1, [&] { return Rooms(1).MatchOrCreateAsync(match, Options(true, "q3")); }));
  ASSERT_TRUE(joined);
  EXPECT_FALSE(joined->IsHost());
  // The q3 options went unused: an open match wins over creating.
  EXPECT_EQ(joined->Id(), created->Id());
  EXPECT_TRUE(Connected(1));
  EXPECT_EQ(clients[1]->rooms.Hooks().CountOf("MatchOrCreateRoom"), 1u);
}

TEST_F(EmbeddedRoomsTest, AHostsDeleteCutsEveryMemberOffWithAReasonAndEndsTheRoom) {
  auto room = OpenRoom(false);
  ASSERT_TRUE(room);
  auto joined = Ok(1, On(1, [&] { return Rooms(1).JoinByCodeAsync(room->Code(), {}); }));
  ASSERT_TRUE(Connected(1));
  // The task is kept, not settled inside the same On, so that its result can be checked
  // afterwards.
  auto left = On(0, [&] { return room->LeaveAsync(); });  // the host's leave deletes
  On(0, [&] { Settle(left); });
  EXPECT_TRUE(left.IsCompletedSuccessfully()) << left.ErrorMessage();
  ASSERT_TRUE(party.RunUntil([&] { return !Core(1).IsRunning(); }, 2));
  EXPECT_EQ(Core(1).LastDisconnectReason(), "The host closed the room.");
  // The guest's local id is 1, so this is its own core reporting its own departure.
  EXPECT_EQ(events[1].back(), "-1");
  EXPECT_FALSE(Core(0).IsRunning());
  EXPECT_EQ(Failure(2, On(2, [&] { return Rooms(2).JoinByCodeAsync(room->Code(), {}); })),
            "room_not_found: Room not found.");
  // The member's own leave afterwards is no failure.
  auto after = On(1, [&] { return joined->LeaveAsync(); });
  On(1, [&] { Settle(after); });
  EXPECT_TRUE(after.IsCompletedSuccessfully());
}

TEST_F(EmbeddedRoomsTest, AMembersLeaveFreesItsSeatAndTheHostSeesItGo) {
  auto room = OpenRoom(false);
  ASSERT_TRUE(room);
  auto joined = Ok(1, On(1, [&] { return Rooms(1).JoinByCodeAsync(room->Code(), {}); }));
  ASSERT_TRUE(Connected(1));
  On(1, [&] { Settle(joined->LeaveAsync()); });
  EXPECT_FALSE(Core(1).IsRunning());
  // The guest's network stops with its leave, but the host hears of it only as the party steps on.
  // The one id that remains is the host's own.
  ASSERT_TRUE(party.RunUntil([&] { return Core(0).ConnectedIds().size() == 1; }, 2));
  EXPECT_EQ(events[0].back(), "-1");
  EXPECT_EQ(backend->Rooms().Get(room->Snapshot().hostPlayerId, room->Id()).PlayerCount(), 1);
  EXPECT_TRUE(Core(0).IsServer());
}

TEST_F(EmbeddedRoomsTest, LostRelayLinksEndTheRoomForAHostAndTheSeatForAMember) {
  auto room = OpenRoom(false);
  ASSERT_TRUE(room);
  Ok(1, On(1, [&] { return Rooms(1).JoinByCodeAsync(room->Code(), {}); }));
  Ok(2, On(2, [&] { return Rooms(2).JoinByCodeAsync(room->Code(), {}); }));
  ASSERT_TRUE(Connected(1) && Connected(2));
  // Copied while the room is alive, because the backend is asked in the host's name after the
  // links are cut.
  std::string host = room->Snapshot().hostPlayerId;

  EXPECT_TRUE(backend->Relay().DropPlayer(room->Id(), *clients[2]->signIn.PlayerId()));
  ASSERT_TRUE(party.RunUntil([&] { return !Core(2).IsRunning(); }, 2));
  // Three players less the dropped one: a lost member link frees that seat and leaves the room
  // standing.
  EXPECT_EQ(backend->Rooms().Get(host, room->Id()).PlayerCount(), 2);

  EXPECT_TRUE(backend->Relay().DropHost(room->Id()));
  ASSERT_TRUE(party.RunUntil([&] { return !Core(0).IsRunning() && !Core(1).IsRunning(); }, 2));
  // Losing the host's link goes further than losing a member's: both networks stop, the room is
  // gone from the service and its hub from the relay.
  EXPECT_THROW(backend->Rooms().Get(host, room->Id()), server::ServiceError);
  EXPECT_FALSE(backend->Relay().Hub(room->Id()));
}

TEST_F(EmbeddedRoomsTest, HooksHoldCallsAndRefuseThePlayerWhoIsNotSignedIn) {
  clients[0]->rooms.Hooks().HoldNext("CreateRoom");
  auto held = On(0, [&] { return Rooms(0).CreateAsync(Options(false, "h")); });
  // Two seconds of party time would be ample for a create, so a task still pending here is held by
  // the hook and not merely slow.
  party.StepSeconds(2);
  EXPECT_FALSE(held.IsCompleted());
  EXPECT_FALSE(Core(0).IsRunning());
  // Returns how many calls were let go. Only now can the create finish, which Ok then waits for.
  EXPECT_EQ(clients[0]->rooms.Hooks().ReleaseHeld(), 1u);
  EXPECT_TRUE(Ok(0, held));

  clients[1]->signIn.SignOut();
  EXPECT_EQ(Failure(1, On(1, [&] { return Rooms(1).QueryAsync({}); })), "not_signed_in: You are not signed in.");
  RoomCreateOptions bad = Options(false, "b");
  // Four players are accepted further down and five are refused here, which pins the upper limit
  // from both sides.
  bad.maxPlayers = 5;
  clients[2]->rooms.Hooks().ClearCalls();
  EXPECT_EQ(Failure(2, On(2, [&] { return Rooms(2).CreateAsync(bad); })), "invalid_options: Invalid room options.");
  bad.maxPlayers = 4;
  bad.password = "a secret of mine";
  EXPECT_TRUE(Ok(2, On(2, [&] { return Rooms(2).MatchOrCreateAsync({{}, 0, true}, bad); })));
  auto logged = clients[2]->rooms.Hooks().BodiesOf("MatchOrCreateRoom");
  ASSERT_EQ(logged.size(), 1u);
  // Unlike the room code, which the log keeps, a password must not appear in the logged body.
  EXPECT_EQ(logged[0].find("a secret of mine"), std::string::npos);
}

}  // namespace
