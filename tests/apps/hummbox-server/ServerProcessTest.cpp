// hummbox-server as a separate process on loopback, on both storage engines: a headless client
// process keeps its player and records across restarts of both; kill -9 during a stream of
// saves loses none that was answered 200; SIGTERM stops it cleanly; no secret reaches its log.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/server/support/PostgresServer.h"
#include "tests/server/support/ServerProcess.h"

using namespace hummbox::testing;
using nlohmann::json;

namespace {

// The parameter names the storage engine, and the tests run once for each. `args_` lives as long
// as one test, so a second Start finds the same data folder or database as the first.
class ServerProcessTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    std::string name = std::string("hummbox-server-") + std::to_string(::getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterized test's name holds a slash, as in
    // "KillNineLosesNoSaveThatWasAnswered/sqlite", which would otherwise make a nested folder.
    std::replace(name.begin(), name.end(), '/', '_');
    folder_ = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    // --data stays first: the test with two nodes swaps the folder through args_[1].
    args_ = {"--data", (folder_ / "data").string(), "--threads", "4"};
    if (GetParam() == "postgresql") {
      auto* pg = PostgresServer::Shared();
      // A skip in SetUp keeps the test's body from running; TearDown still runs and removes the
      // folder.
      if (!pg) GTEST_SKIP() << "PostgreSQL tests skipped: " << PostgresServer::UnavailableReason();
      args_.insert(args_.end(), {"--storage", pg->NewDatabase()});
    }
  }
  void TearDown() override {
    // With an error_code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  // A function that returns a value cannot use ASSERT, so a server that did not start is reported
  // here and the callers assert Started() themselves before they go on.
  std::unique_ptr<ServerProcess> Start(int port = 0) {
    auto s = std::make_unique<ServerProcess>(HUMMBOX_SERVER_BINARY, args_, (folder_ / "server.log").string(), port);
    EXPECT_TRUE(s->Started()) << s->Log();
    return s;
  }
  std::string ServerLog() const {
    std::ifstream in(folder_ / "server.log");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path folder_;
  std::vector<std::string> args_;
};

// Runs the headless client to its end; its one line of output.
std::string RunClient(const std::string& url, const std::string& data) {
  // The client writes its failures to stderr; 2>&1 brings them into the text returned here, so a
  // failing check can print the reason.
  std::string command = std::string(HUMMBOX_HEADLESS_CLIENT) + " --server " + url + " --data " + data + " 2>&1";
  FILE* p = ::popen(command.c_str(), "r");
  std::string out;
  char buf[512];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  int status = p ? ::pclose(p) : -1;
  // pclose returns a wait status, not the bare exit code: a client that exits with 1 shows up on
  // Linux as "exit 256".
  if (status != 0) out = "exit " + std::to_string(status) + ": " + out;
  return out;
}

// The text between "name=" and the next space, or the end of the line; empty when the name is
// missing. In "player=ab visits=2 wallet=...", "visits" is found at 10 and the space after it at
// 18, so the value starts at 10 + 6 + 1 = 17 and is 18 - 10 - 6 - 1 = 1 character long.
std::string Field(const std::string& line, const std::string& name) {
  auto at = line.find(name + "=");
  if (at == std::string::npos) return "";
  auto end = line.find(' ', at);
  return line.substr(at + name.size() + 1, end == std::string::npos ? std::string::npos : end - at - name.size() - 1);
}

TEST_P(ServerProcessTest, AHeadlessClientKeepsItsPlayerAndRecordsAcrossRestartsOfBoth) {
  // Both runs get this folder. The client keeps its device credential there, which is how the
  // second process comes back as the same player.
  std::string client = (folder_ / "client").string();
  std::string player;
  int port = FreeLoopbackPort();  // the client knows the server by its URL, so the URL stays
  for (int run = 1; run <= 2; ++run) {
    auto server = Start(port);
    ASSERT_TRUE(server->Started());
    std::string line = RunClient(server->url(), client);
    // The client prints its stored count plus one, so run 1 gives 1 and run 2 gives 2. A 1 in the
    // second run would mean that the player or the record was lost.
    EXPECT_EQ(Field(line, "visits"), std::to_string(run)) << line;
    EXPECT_NE(
        line.find(
            R"(wallet={"PlayerName":"Player","PlayerTickets":5,"DailyRewards":{"TotalClaims":0,"NextAvailableUnixSeconds":253402300799}})"),
        std::string::npos)
        << line;
    if (run == 1) player = Field(line, "player");
    EXPECT_EQ(Field(line, "player"), player);
    // The length check also catches a client that printed no player at all: two empty ids would
    // pass the comparison above.
    EXPECT_EQ(player.size(), 32u);
    EXPECT_EQ(server->Stop(), 0) << server->Log();  // SIGTERM: a clean exit
  }
  std::string log = ServerLog();
  EXPECT_NE(log.find("stopping (SIGTERM)"), std::string::npos);
  EXPECT_NE(log.find("POST /v1/records/save 200"), std::string::npos);  // one line per request
  // The device credential the client keeps never reaches the server's log.
  for (auto& f : std::filesystem::directory_iterator(client)) {
    if (f.path().filename().string().rfind("device-credential-", 0) != 0) continue;
    std::ifstream in(f.path());
    std::string credential;
    std::getline(in, credential);
    ASSERT_EQ(credential.size(), 64u);
    EXPECT_EQ(log.find(credential), std::string::npos);
  }
}

TEST_P(ServerProcessTest, KillNineLosesNoSaveThatWasAnswered) {
  args_.insert(args_.end(), {"--save-rate", "0"});  // one player saves as fast as it can
  auto server = Start();
  ASSERT_TRUE(server->Started());
  httplib::Client http("127.0.0.1", server->port());
  http.set_keep_alive(true);
  http.set_tcp_nodelay(true);
  http.set_connection_timeout(5);
  http.set_read_timeout(5);
  auto signIn = http.Post("/v1/auth/anonymous", "{}", "application/json");
  ASSERT_TRUE(signIn && signIn->status == 200);
  json account = json::parse(signIn->body);
  std::string token = account["sessionToken"];
  httplib::Headers auth = {{"Authorization", "Bearer " + token}};

  constexpr int kKeys = 20;
  // The number of the latest save answered 200 for each key, -1 for none. Save i goes to key i %
  // 20, so save 47 lands in k7. The stream thread writes these plain ints and the test reads them
  // after the join; `answered` is atomic because it is polled while the thread runs.
  std::vector<int> acked(kKeys, -1);
  std::atomic<int> answered{0};
  std::thread stream([&] {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    for (int i = 0; i < 20000 && std::chrono::steady_clock::now() < until; ++i) {
      // One request carries two records: save 47 sets both k7 and "last" to "47".
      json body = {{"records", {{"k" + std::to_string(i % kKeys), std::to_string(i)}, {"last", std::to_string(i)}}}};
      auto r = http.Post("/v1/records/save", auth, body.dump(), "application/json");
      // A save without an answer may or may not have been stored, so it is not counted as
      // acknowledged.
      if (!r) break;  // the server is gone
      if (r->status == 200) {
        acked[i % kKeys] = i;
        ++answered;
      }
    }
  });
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The kill waits for 200 answers, about ten per key, so that it falls in the middle of a running
  // stream. The time limit keeps a stalled server from hanging the test.
  while (answered < 200 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ::kill(server->process().pid(), SIGKILL);
  // The join comes before `acked` is read and before the next ASSERT: returning from the test with
  // a joinable std::thread would terminate the process.
  stream.join();
  EXPECT_EQ(server->process().Wait(10), 128 + SIGKILL);
  ASSERT_GE(answered.load(), 200);

  // The same arguments again, so this server opens the storage just as the killed one left it.
  auto again = Start();
  ASSERT_TRUE(again->Started());
  httplib::Client after("127.0.0.1", again->port());
  // Signing in with the device credential resumes the first account; the empty body used earlier
  // made a new one.
  json credential = {{"deviceCredential", account["deviceCredential"]}};
  auto back = after.Post("/v1/auth/anonymous", credential.dump(), "application/json");
  ASSERT_TRUE(back && back->status == 200);
  json resumed = json::parse(back->body);
  EXPECT_EQ(resumed["playerId"], account["playerId"]);
  json keys = {"last"};
  for (int k = 0; k < kKeys; ++k) keys.push_back("k" + std::to_string(k));
  auto load =
      after.Post("/v1/records/load", {{"Authorization", "Bearer " + resumed["sessionToken"].get<std::string>()}},
                 json{{"keys", keys}}.dump(), "application/json");
  ASSERT_TRUE(load && load->status == 200);
  json records = json::parse(load->body)["records"];
  int lastAcked = -1;
  for (int k = 0; k < kKeys; ++k) {
    lastAcked = std::max(lastAcked, acked[k]);
    if (acked[k] < 0) continue;
    std::string key = "k" + std::to_string(k);
    ASSERT_TRUE(records.contains(key)) << key;
    // The answered save, or a later one that committed before the kill.
    int stored = std::stoi(records[key].get<std::string>());
    EXPECT_GE(stored, acked[k]) << key;
    // The value belongs to its key: 47 may stand in k7, since 47 % 20 is 7, but in no other.
    EXPECT_EQ(stored % kKeys, k);
  }
  EXPECT_GE(std::stoi(records["last"].get<std::string>()), lastAcked);
  EXPECT_EQ(ServerLog().find(token), std::string::npos);  // no token in the log
  EXPECT_EQ(again->Stop(), 0);
}

TEST_P(ServerProcessTest, NodesSharingADatabaseAndTokenKeyServeTheSamePlayer) {
  if (GetParam() != "postgresql") GTEST_SKIP() << "several nodes share a PostgreSQL database";
  // Both nodes read this key file, so a session token issued by A is accepted by B. By default the
  // key would lie in each node's own data folder.
  args_.insert(args_.end(), {"--token-key-file", (folder_ / "token.key").string()});
  auto a = Start();
  // args_[1] is the value after --data. It changes after A has started, so A keeps the first
  // folder.
  args_[1] = (folder_ / "other-node").string();  // its own data folder, the same database and key
  auto b = Start();
  ASSERT_TRUE(a->Started() && b->Started());
  httplib::Client toA("127.0.0.1", a->port()), toB("127.0.0.1", b->port());
  auto signIn = toA.Post("/v1/auth/anonymous", "{}", "application/json");
  ASSERT_TRUE(signIn && signIn->status == 200);
  httplib::Headers auth = {{"Authorization", "Bearer " + json::parse(signIn->body)["sessionToken"].get<std::string>()}};
  // The record's value is a string that itself holds JSON. Its escaped quotes have to come back
  // from the other node byte for byte, as the comparison of the whole body below shows.
  auto save = toA.Post("/v1/records/save", auth, R"({"records":{"k":"{\"on\":\"a\"}"}})", "application/json");
  ASSERT_TRUE(save && save->status == 200);
  auto load = toB.Post("/v1/records/load", auth, R"({"keys":["k"]})", "application/json");
  ASSERT_TRUE(load && load->status == 200);
  EXPECT_EQ(load->body, R"({"records":{"k":"{\"on\":\"a\"}"}})");
  EXPECT_EQ(a->Stop(), 0);
  EXPECT_EQ(b->Stop(), 0);
}

// The engine's name becomes the test's suffix and is also what SetUp compares to choose the
// storage.
INSTANTIATE_TEST_SUITE_P(Engines, ServerProcessTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
