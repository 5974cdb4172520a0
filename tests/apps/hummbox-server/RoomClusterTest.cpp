// Rooms on hummbox-server processes through the HTTP room client of devices in this test, whose
// networking layers meet through the server's relay: one node on SQLite; two nodes sharing one
// PostgreSQL database serve one room (created through one node, joined by code through the
// other, which points the joiner at the creator's relay).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include "platform/engine/Party.h"
#include "platform/net/NetCore.h"
#include "platform/sessions/InstallHttp.h"
#include "platform/sessions/SessionServiceException.h"
#include "tests/server/support/PostgresServer.h"
#include "tests/server/support/ServerProcess.h"

using namespace hummbox;
using namespace hummbox::testing;

namespace {

class RoomClusterTest : public ::testing::Test {
 protected:
  RoomClusterTest() {
    folder = std::filesystem::temp_directory_path() / ("hummbox-cluster-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  ~RoomClusterTest() override { std::filesystem::remove_all(folder); }

  std::unique_ptr<ServerProcess> Node(const std::string& name, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {
        "--data",           (folder / name).string(),       "--threads", "4", "--relay-port", "0",
        "--token-key-file", (folder / "token.key").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto s = std::make_unique<ServerProcess>(HUMMBOX_SERVER_BINARY, args, (folder / (name + ".log")).string());
    EXPECT_TRUE(s->Started()) << s->Log();
    return s;
  }
  template <class T>
  engine::Task<T> Settle(engine::Task<T> task) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      party.StepFrame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return task;
  }
  // Runs `start` (which returns a task) on the device and waits for it: its result, or the
  // failure's message.
  template <class F>
  auto On(std::size_t device, F start) {
    engine::DeviceScope scope(party.device(device));
    return Settle(start());
  }
  template <class F>
  auto Ok(std::size_t device, F start) {
    auto task = On(device, start);
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << task.ErrorMessage();
    using T = std::decay_t<decltype(task.Result())>;
    return task.IsCompletedSuccessfully() ? task.Result() : T{};
  }
  static engine::Task<bool> Done(engine::Task<void> task) {
    co_await task;
    co_return true;
  }
  // A device signed in on `url`; its relay links go to the ticket's node (none when `relay` is off).
  sessions::OnlineServices& Phone(const std::string& name, const std::string& url, bool relay = true) {
    auto config = party.Config(name);
    config.dataFolder = folder / ("phone-" + name);
    engine::Device& d = party.AddDevice(config);
    sessions::RelayConnector connector = [this, relay](engine::Device& device, const sessions::RelayTicket& t) {
      tickets.push_back(t);
      return relay ? sessions::HttpRoomService::NodeRelay()(device, t) : nullptr;
    };
    auto& online = sessions::InstallHttpServices(d, {.baseUrl = url, .timeoutSeconds = 5}, connector);
    std::size_t i = party.size() - 1;
    Ok(i, [&] { return Done(online.SignIn().InitializeServicesAsync()); });
    Ok(i, [&] { return Done(online.SignIn().SignInAnonymouslyAsync()); });
    return online;
  }
  bool Connected(net::NetCore& core) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!core.IsConnected() && std::chrono::steady_clock::now() < until) {
      party.StepFrame();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return core.IsConnected();
  }
  static sessions::RoomCreateOptions Options() {
    sessions::RoomCreateOptions o;
    o.name = "Hummbox Room";
    o.properties["multiplayerVersion"] = {"6:1", sessions::Visibility::Public, sessions::IndexSlot::Slot1};
    return o;
  }
  // Creates through device 0 and opens the room the way the game's host does.
  std::shared_ptr<sessions::Room> OpenRoom(sessions::OnlineServices& host) {
    auto room = Ok(0, [&] { return host.Rooms().CreateAsync(Options()); });
    if (!room) return room;
    room->HostControls().SetLocked(false);
    Ok(0, [&] { return Done(room->HostControls().SaveAsync()); });
    return room;
  }

  std::filesystem::path folder;
  engine::Party party;
  std::vector<sessions::RelayTicket> tickets;
};

TEST_F(RoomClusterTest, OneNodeCreatesAndJoinsByCodeAndStartsNetworkingWithTheTicket) {
  auto node = Node("solo");
  auto& host = Phone("host", node->url());
  auto& guest = Phone("guest", node->url());
  auto room = OpenRoom(host);
  ASSERT_TRUE(room) << node->Log();
  EXPECT_TRUE(room->IsHost());
  EXPECT_TRUE(net::NetCore::Install(party.device(0)).IsServer());

  auto joined = Ok(1, [&] { return guest.Rooms().JoinByCodeAsync(room->Code(), {}); });
  ASSERT_TRUE(joined);
  EXPECT_FALSE(joined->IsHost());
  EXPECT_EQ(joined->PlayerCount(), 2);
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_TRUE(tickets[0].isHost);
  EXPECT_FALSE(tickets[1].isHost);
  EXPECT_EQ(tickets[1].node, tickets[0].node);
  EXPECT_NE(node->Log().find("relay on udp " + tickets[0].node), std::string::npos) << node->Log();
  EXPECT_NE(tickets[0].token, tickets[1].token);
  auto& guestCore = net::NetCore::Install(party.device(1));
  EXPECT_TRUE(Connected(guestCore)) << guestCore.LastDisconnectReason();
  EXPECT_EQ(net::NetCore::Install(party.device(0)).ConnectedIds(), (std::vector<net::ClientId>{0, 1}));

  auto listed = Ok(1, [&] { return guest.Rooms().QueryAsync({}); });
  EXPECT_TRUE(listed.empty());  // a private room stays out of searches
  Ok(1, [&] { return Done(joined->LeaveAsync()); });
  EXPECT_FALSE(guestCore.IsRunning());

  // The server's log never holds a relay token.
  std::string log = node->Log();
  for (const auto& t : tickets) EXPECT_EQ(log.find(t.token), std::string::npos);
}

TEST_F(RoomClusterTest, ARoomThatCannotReachItsRelayIsUndone) {
  auto node = Node("solo");
  auto& host = Phone("host", node->url(), false);
  auto& guest = Phone("guest", node->url(), false);
  auto failed = On(0, [&] { return host.Rooms().CreateAsync(Options()); });
  ASSERT_TRUE(failed.IsFaulted());
  EXPECT_EQ(failed.ErrorMessage(), "Could not connect to the relay.");
  EXPECT_FALSE(net::NetCore::Install(party.device(0)).IsRunning());
  EXPECT_NE(node->Log().find("/delete 200"), std::string::npos) << node->Log();  // the new room went again
  // Quick match finds nothing and creates nothing that stays.
  auto search = On(1, [&] { return guest.Rooms().MatchOrCreateAsync({{}, 0, false}, Options()); });
  EXPECT_EQ(search.ErrorMessage(), "Room not found.");
}

TEST_F(RoomClusterTest, TwoNodesSharingPostgresqlServeOneRoom) {
  auto* pg = PostgresServer::Shared();
  if (!pg) GTEST_SKIP() << "PostgreSQL tests skipped: " << PostgresServer::UnavailableReason();
  std::string db = pg->NewDatabase();
  auto a = Node("node-a", {"--storage", db});
  auto b = Node("node-b", {"--storage", db});
  auto& host = Phone("host", a->url());
  auto& guest = Phone("guest", b->url());
  auto room = OpenRoom(host);
  ASSERT_TRUE(room);
  auto joined = Ok(1, [&] { return guest.Rooms().JoinByCodeAsync(room->Code(), {}); });
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->Id(), room->Id());
  ASSERT_EQ(tickets.size(), 2u);
  EXPECT_EQ(tickets[1].node, tickets[0].node);  // the joiner is pointed at the creator's relay
  EXPECT_NE(a->Log().find("relay on udp " + tickets[0].node), std::string::npos) << a->Log();
  auto& guestCore = net::NetCore::Install(party.device(1));
  EXPECT_TRUE(Connected(guestCore)) << guestCore.LastDisconnectReason();

  // The host deletes through its node; the other node no longer finds the code.
  Ok(0, [&] { return Done(room->LeaveAsync()); });
  auto gone = On(1, [&] { return guest.Rooms().JoinByCodeAsync(room->Code(), {}); });
  EXPECT_EQ(gone.ErrorMessage(), "Room not found.");
}

TEST_F(RoomClusterTest, TheRoomsOfANodeThatDiesLeaveTheDirectoryWithinTheNodeSilence) {
  auto* pg = PostgresServer::Shared();
  if (!pg) GTEST_SKIP() << "PostgreSQL tests skipped: " << PostgresServer::UnavailableReason();
  std::string db = pg->NewDatabase();
  const double beat = 1, silence = 3;
  std::vector<std::string> liveness = {"--storage", db, "--heartbeat", "1", "--node-silence", "3"};
  auto a = Node("node-a", liveness);
  auto b = Node("node-b", liveness);
  auto& host = Phone("host", a->url());
  auto& guest = Phone("guest", b->url());
  auto room = Ok(0, [&] { return host.Rooms().CreateAsync(Options()); });
  ASSERT_TRUE(room);
  room->HostControls().SetLocked(false);
  room->HostControls().SetPrivate(false);  // a quick-play room
  Ok(0, [&] { return Done(room->HostControls().SaveAsync()); });
  auto listed = [&] {
    auto rooms = Ok(1, [&] { return guest.Rooms().QueryAsync({}); });
    return std::any_of(rooms.begin(), rooms.end(), [&](const auto& r) { return r.id == room->Id(); });
  };
  ASSERT_TRUE(listed());  // node B sees node A's room

  a->process().Signal(SIGKILL);
  ASSERT_EQ(a->process().Wait(5), 128 + SIGKILL);
  auto killed = std::chrono::steady_clock::now();
  // Node B's next beats find A silent past the limit: at most a silence and two beats, with
  // room for a slow machine.
  auto until = killed + std::chrono::duration<double>(silence + 2 * beat + 5);
  while (listed() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
  EXPECT_FALSE(listed()) << "still listed " << took << " s after node A died\n" << b->Log();
  EXPECT_GE(took, silence - beat);  // not before the node had a chance to beat again

  auto join = On(1, [&] { return guest.Rooms().JoinByCodeAsync(room->Code(), {}); });
  EXPECT_EQ(join.ErrorMessage(), "Room not found.");
  sessions::QuickMatchOptions quick;
  quick.filters = {{sessions::FilterField::Slot1, sessions::FilterOp::Eq, "6:1"}};
  quick.timeoutSeconds = 0;
  quick.createIfNotFound = false;
  auto match = On(1, [&] { return guest.Rooms().MatchOrCreateAsync(quick, Options()); });
  EXPECT_EQ(match.ErrorMessage(), "Room not found.");
  EXPECT_NE(b->Log().find("rooms dropped"), std::string::npos) << b->Log();
}

}  // namespace
