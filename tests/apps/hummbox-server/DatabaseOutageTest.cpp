// hummbox-server on a PostgreSQL server of the test's own that it freezes (SIGSTOP of every
// process of the cluster) and restarts: a frozen database answers 503 within the statement
// time-out while what needs no database goes on answering, and after a restart no request fails.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/server/support/PostgresServer.h"
#include "tests/server/support/ServerProcess.h"

using namespace hummbox::testing;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

class DatabaseOutageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    pg_ = PostgresServer::StartOwn(error);
    if (!pg_) GTEST_SKIP() << "PostgreSQL tests skipped: " << error;
    folder_ =
        std::filesystem::temp_directory_path() / (std::string("hummbox-outage-") + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    server_ = std::make_unique<ServerProcess>(
        HUMMBOX_SERVER_BINARY,
        std::vector<std::string>{"--data", (folder_ / "data").string(), "--threads", "8", "--db-connections", "4",
                                 "--storage", pg_->NewDatabase(), "--db-statement-timeout", "1", "--db-connect-timeout",
                                 "1", "--save-rate", "0", "--no-request-log"},
        (folder_ / "server.log").string());
    ASSERT_TRUE(server_->Started()) << server_->Log();
    auto signIn = Client().Post("/v1/auth/anonymous", "{}", "application/json");
    ASSERT_TRUE(signIn && signIn->status == 200);
    auth_ = {{"Authorization", "Bearer " + json::parse(signIn->body)["sessionToken"].get<std::string>()}};
  }
  void TearDown() override {
    if (pg_) pg_->Thaw();
    server_.reset();
    pg_.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  httplib::Client Client() const {
    httplib::Client c("127.0.0.1", server_->port());
    c.set_connection_timeout(5);
    c.set_read_timeout(10);
    return c;
  }
  // The status of one save (0: no answer).
  int Save(httplib::Client& c, int value) const {
    auto r =
        c.Post("/v1/records/save", auth_, json{{"records", {{"k", std::to_string(value)}}}}.dump(), "application/json");
    return r ? r->status : 0;
  }
  // `threads` clients at once, `each` saves apiece; the statuses that were not 200.
  std::vector<int> SaveAtOnce(int threads, int each) const {
    std::mutex mutex;
    std::vector<int> failed;
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
      running.emplace_back([&, t] {
        auto c = Client();
        for (int i = 0; i < each; ++i)
          if (int status = Save(c, t * 100 + i); status != 200) {
            std::lock_guard lock(mutex);
            failed.push_back(status);
          }
      });
    for (auto& th : running) th.join();
    return failed;
  }

  std::unique_ptr<PostgresServer> pg_;
  std::filesystem::path folder_;
  std::unique_ptr<ServerProcess> server_;
  httplib::Headers auth_;
};

TEST_F(DatabaseOutageTest, AFrozenDatabaseAnswers503InTimeAndTheStatusDoesNotWaitForIt) {
  auto c = Client();
  ASSERT_EQ(Save(c, 1), 200);
  ASSERT_TRUE(pg_->Freeze());
  std::atomic<bool> saved{false};
  int frozenStatus = 0;
  auto start = Clock::now();
  std::thread saver([&] {
    auto own = Client();
    frozenStatus = Save(own, 2);
    saved = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto status = Client().Get("/v1/status");
  bool answeredFirst = !saved;
  saver.join();
  double waited = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_TRUE(status && status->status == 200);
  EXPECT_TRUE(answeredFirst) << "the status waited for the database";
  EXPECT_EQ(frozenStatus, 503);
  EXPECT_LT(waited, 4.0) << "a 1 s statement time-out";
  // Still frozen: more requests at once than there are connections, each needing a new one,
  // and each ends within about its budget, the wait for a connection included.
  start = Clock::now();
  EXPECT_EQ(SaveAtOnce(6, 1), std::vector<int>(6, 503));
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 3.0);

  ASSERT_TRUE(pg_->Thaw());
  int status200 = 0;
  for (int i = 0; i < 20 && status200 != 200; ++i) {
    status200 = Save(c, 4);
    if (status200 != 200) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_EQ(status200, 200) << "the server comes back with its database";
  auto loaded = c.Post("/v1/records/load", auth_, R"({"keys":["k"]})", "application/json");
  ASSERT_TRUE(loaded && loaded->status == 200);
  EXPECT_EQ(json::parse(loaded->body)["records"]["k"], "4");
}

TEST_F(DatabaseOutageTest, AfterARestartOfTheDatabaseNoRequestFails) {
  // Every pooled connection in use at once, so that every one of them goes stale.
  ASSERT_TRUE(SaveAtOnce(4, 5).empty());
  ASSERT_TRUE(pg_->Restart());
  EXPECT_EQ(SaveAtOnce(4, 5), std::vector<int>{});
  auto loaded = Client().Post("/v1/records/load", auth_, R"({"keys":["k"]})", "application/json");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->status, 200);
}

}  // namespace
