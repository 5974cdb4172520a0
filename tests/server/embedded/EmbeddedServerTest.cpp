// The HTTP sign-in and cloud store of a device, against the backend served in this process on
// loopback (what the game does by default): they work, and fail, as the in-process clients do;
// and its rooms, whose grants lead to the relay it runs on loopback beside the HTTP API.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/engine/Party.h"
#include "platform/engine/TempFolder.h"
#include "platform/net/NetCore.h"
#include "platform/sessions/InstallHttp.h"
#include "platform/sessions/SessionServiceException.h"
#include "server/common/SelfSignedCertificate.h"
#include "server/embedded/EmbeddedServer.h"
#include "server/http/RoomRoutes.h"
#include "tests/server/support/FailureOf.h"

using namespace hummbox;
using hummbox::testing::FailureOf;
using nlohmann::ordered_json;

namespace {

// Runs the HTTP clients against a real server on loopback. Its answers arrive in real time, so
// waiting means stepping the party and sleeping in turn, with a limit on the steady clock and not
// on the party's.
class EmbeddedServerTest : public ::testing::Test {
 protected:
  // Adds one device per call, so the order of calls fixes the indexes: the first is
  // party.device(0). Each has a data folder under its own name, which keeps two devices of one
  // test apart.
  sessions::OnlineServices& Phone(const std::string& url, const std::string& name = "phone") {
    auto config = party.Config(name);
    config.dataFolder = folder / name;
    engine::Device& d = party.AddDevice(config);
    // The request timeout of 2 seconds stays well below the 10 seconds Settle allows, so a request
    // that times out ends as a failed task and not as a pending one.
    return sessions::InstallHttpServices(d, {.baseUrl = url, .timeoutSeconds = 2});
  }
  // Steps the party in real time until the task is done (at most 10 s).
  template <class T>
  engine::Task<T> Settle(engine::Task<T> task) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      party.StepFrame();
      // Gives the server time to work between frames; without the pause this loop would spin on a
      // processor core.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return task;
  }

  std::filesystem::path folder = std::filesystem::temp_directory_path() / ("hummbox-es-" + std::to_string(::getpid()));
  std::shared_ptr<server::embedded::EmbeddedBackend> backend = std::make_shared<server::embedded::EmbeddedBackend>();
  // Needs backend to be built first. Members go in reverse order, so the party and its devices are
  // destroyed while the server still stands, and the server before the fixture lets go of the
  // backend.
  server::embedded::EmbeddedServer server{backend};
  engine::Party party;
  ~EmbeddedServerTest() override { std::filesystem::remove_all(folder); }
};

TEST_F(EmbeddedServerTest, SignInSaveLoadAndNameOverHttp) {
  auto& online = Phone(server.Url());
  engine::DeviceScope scope(party.device(0));
  ASSERT_TRUE(Settle(online.SignIn().InitializeServicesAsync()).IsCompletedSuccessfully());
  ASSERT_TRUE(Settle(online.SignIn().SignInAnonymouslyAsync()).IsCompletedSuccessfully());
  std::string id = *online.SignIn().PlayerId();
  // Chosen to show any rewriting on the way: sorted keys would put A before Z, and
  // 9223372036854775806, one below the largest signed 64-bit integer, would come back changed if
  // it passed through a double.
  ordered_json wallet = ordered_json::parse(R"({"Z":1,"A":9223372036854775806,"F":1.5})");
  std::map<std::string, ordered_json> save = {{"PlayerWalletV1", wallet}};
  ASSERT_TRUE(Settle(online.Cloud().SaveAsync(save)).IsCompletedSuccessfully());
  auto items = Settle(online.Cloud().LoadAsync({"PlayerWalletV1", "PlayerName"})).Result();
  // PlayerName was never saved as a record. A key without a record is left out of the result and
  // is no failure.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items.at("PlayerWalletV1").JsonText(), R"({"Z":1,"A":9223372036854775806,"F":1.5})");
  EXPECT_EQ(Settle(online.SignIn().UpdatePlayerNameAsync("  Ann ")).Result(), "Ann");
  EXPECT_EQ(online.SignIn().PlayerName(), "Ann");

  // Names are trimmed first, as "  Ann " became "Ann" above, so a single space leaves nothing and
  // is refused.
  auto badName = Settle(online.SignIn().UpdatePlayerNameAsync(" "));
  EXPECT_EQ(FailureOf<sessions::SessionServiceException>(badName), "Invalid player name.");
  // A bad key surfaces as an ArgumentException, a bad name as a SessionServiceException; callers
  // have to tell the two apart.
  std::map<std::string, ordered_json> badKey = {{"no spaces", 1}};
  EXPECT_EQ(FailureOf<engine::ArgumentException>(Settle(online.Cloud().SaveAsync(badKey))),
            "A record key may hold only letters, digits, '_', '-' and '.'.");

  // The server's clock runs past the token: the store renews it and the save goes through once.
  backend->AdvanceClock(2 * 3600);
  std::map<std::string, ordered_json> later = {{"PlayerWalletV1", {{"Z", 2}}}};
  EXPECT_TRUE(Settle(online.Cloud().SaveAsync(later)).IsCompletedSuccessfully());
  // The renewal must keep the player. Signing in as a fresh anonymous player would also let a save
  // succeed, but under another id and away from the earlier records.
  EXPECT_EQ(online.SignIn().PlayerId(), id);
  // Expires the token a second time, so that the name update, a call of the sign-in client and not
  // of the store, has to cope with it as well.
  backend->AdvanceClock(2 * 3600);
  EXPECT_EQ(Settle(online.SignIn().UpdatePlayerNameAsync("Bo")).Result(), "Bo");
  // Read from storage directly, past the client. The second save replaced the whole record: A and
  // F are gone, not merged.
  EXPECT_EQ(backend->Storage().LoadRecords(id, {"PlayerWalletV1"}).at("PlayerWalletV1"), R"({"Z":2})");
}

TEST_F(EmbeddedServerTest, AnUnreachableServerFailsWithPlayerSafeMessages) {
  // A port that was free a moment ago: nothing answers there.
  auto& dead = Phone("http://127.0.0.1:1", "dead");
  engine::DeviceScope scope(party.device(0));
  auto init = Settle(dead.SignIn().InitializeServicesAsync());
  EXPECT_EQ(FailureOf<sessions::SessionServiceException>(init), "Could not reach the online services.");
  // A failed start leaves the state where it was instead of halfway.
  EXPECT_EQ(dead.SignIn().State(), sessions::ServicesState::Uninitialized);
  // With no session the load fails with the error for a wrong state, not with the one for an
  // unreachable server.
  EXPECT_EQ(FailureOf<engine::InvalidOperationException>(Settle(dead.Cloud().LoadAsync({"k"}))),
            "The session is not valid. Sign in again.");
}

TEST_F(EmbeddedServerTest, RoomsOverHttpBringNetworkingUpThroughItsOwnRelay) {
  auto& host = Phone(server.Url(), "host");
  auto& guest = Phone(server.Url(), "guest");
  for (std::size_t i = 0; i < 2; ++i) {
    engine::DeviceScope scope(party.device(i));
    auto& online = i == 0 ? host : guest;
    ASSERT_TRUE(Settle(online.SignIn().InitializeServicesAsync()).IsCompletedSuccessfully());
    ASSERT_TRUE(Settle(online.SignIn().SignInAnonymouslyAsync()).IsCompletedSuccessfully());
  }
  sessions::RoomCreateOptions options;
  options.name = "Hummbox Room";
  options.properties["multiplayerVersion"] = {"6:", sessions::Visibility::Public, sessions::IndexSlot::Slot1};
  // Declared outside the blocks because the guest needs its code after the host's scope has ended.
  std::shared_ptr<sessions::Room> room;
  {
    engine::DeviceScope scope(party.device(0));
    auto created = Settle(host.Rooms().CreateAsync(options));
    ASSERT_TRUE(created.IsCompletedSuccessfully()) << created.ErrorMessage();
    room = created.Result();
    // A new room is locked and would refuse the guest's join. It can stay private, since joining
    // by code does not need it listed.
    room->HostControls().SetLocked(false);
    ASSERT_TRUE(Settle(room->HostControls().SaveAsync()).IsCompletedSuccessfully());
  }
  EXPECT_TRUE(net::NetCore::Install(party.device(0)).IsServer());
  {
    engine::DeviceScope scope(party.device(1));
    auto joined = Settle(guest.Rooms().JoinByCodeAsync(room->Code(), {}));
    ASSERT_TRUE(joined.IsCompletedSuccessfully()) << joined.ErrorMessage();
    EXPECT_FALSE(joined.Result()->IsHost());
  }
  // The guest reaches the host through the relay on the port the server reports.
  net::NetCore& guestCore = net::NetCore::Install(party.device(1));
  // The join completes before the link is up. Each StepFrame steps the whole party, so host and
  // guest both advance while their traffic crosses the relay.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!guestCore.IsConnected() && std::chrono::steady_clock::now() < until) {
    party.StepFrame();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  EXPECT_TRUE(guestCore.IsConnected()) << guestCore.LastDisconnectReason();
  EXPECT_GT(server.RelayPort(), 0);
  EXPECT_EQ(backend->Rooms().config().node, "127.0.0.1:" + std::to_string(server.RelayPort()));
  // Stops networking on each device under its own scope, while the server and its relay are still
  // there.
  for (std::size_t i = 0; i < 2; ++i) {
    engine::DeviceScope scope(party.device(i));
    net::NetCore::Install(party.device(i)).Shutdown(true);
  }
}

// A server with a certificate of its own (a LAN server's): the device given it to trust reaches
// every service with it — sign-in, records and rooms alike.
TEST(HttpsWithOwnCertificate, EveryClientOfTheDeviceTrustsTheGivenCertificate) {
  // Declared first and so destroyed last: the certificate files and the device's data folder
  // inside it outlast the server and the party.
  engine::TempFolder temp("own-cert");
  server::crypto::SelfSignedCertificate certificate;
  std::string error;
  ASSERT_TRUE(server::crypto::SelfSignedCertificate::LoadOrMake(temp.path() / "tls", certificate, error)) << error;
  server::embedded::EmbeddedBackend backend;
  server::http::Routes routes(backend.Auth(), backend.Records(), {.perMinute = 0});
  server::http::RoomRoutes rooms(backend.Auth(), backend.Rooms(), {.perMinute = 0});
  // Captures rooms by reference, so rooms has to live for as long as requests are served; the join
  // at the end sees to that.
  routes.Mount([&](const server::http::Request& r) { return rooms.Handle(r); });
  server::http::ApiConfig config;
  // Port 0 lets the system choose a free one. The real number is known only after Bind, which is
  // why the device's URL is built from api.port() later on.
  config.port = 0;
  config.threads = 2;
  config.logRequests = false;
  config.tlsCertFile = certificate.certificateFile().string();
  config.tlsKeyFile = certificate.keyFile().string();
  server::http::ApiServer api(routes, config, {});
  ASSERT_TRUE(api.Bind(error)) << error;
  // Run blocks until Stop, hence a thread of its own. From here on the checks are EXPECT: an
  // ASSERT would return early, and destroying a thread that was not joined ends the whole process.
  std::thread serving([&] { api.Run(); });

  engine::Party party;
  auto deviceConfig = party.Config("phone");
  deviceConfig.dataFolder = temp.path() / "phone";
  engine::Device& d = party.AddDevice(deviceConfig);
  // The certificate is self-signed, so the same file that the server presents is the one the
  // device must be given to trust.
  auto& online = sessions::InstallHttpServices(d, {.baseUrl = "https://127.0.0.1:" + std::to_string(api.port()),
                                                   .timeoutSeconds = 5,
                                                   .caFile = certificate.certificateFile().string()});
  // Takes auto because the four calls below return tasks of different result types.
  auto settle = [&](auto task) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!task.IsCompleted() && std::chrono::steady_clock::now() < until) {
      party.StepFrame();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return task;
  };
  {
    engine::DeviceScope scope(d);
    EXPECT_TRUE(settle(online.SignIn().InitializeServicesAsync()).IsCompletedSuccessfully());
    EXPECT_TRUE(settle(online.SignIn().SignInAnonymouslyAsync()).IsCompletedSuccessfully());
    std::map<std::string, ordered_json> save = {{"PlayerWalletV1", {{"Z", 1}}}};
    auto saved = settle(online.Cloud().SaveAsync(save));
    EXPECT_TRUE(saved.IsCompletedSuccessfully()) << saved.ErrorMessage();
    auto listed = settle(online.Rooms().QueryAsync({}));
    EXPECT_TRUE(listed.IsCompletedSuccessfully()) << listed.ErrorMessage();
  }
  // Stop has to come before join, which would otherwise wait for a Run that never returns.
  api.Stop();
  serving.join();
}

}  // namespace
