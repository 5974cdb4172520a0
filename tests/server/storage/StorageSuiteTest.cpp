// One suite for every storage engine: SQLite in memory, SQLite in a file, and PostgreSQL on a
// server the test starts itself (skipped, with the reason, when PostgreSQL is not installed).
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "server/storage/OpenStorage.h"
#include "tests/server/support/EngineSuite.h"

using namespace hummbox::server::storage;

namespace {

class StorageSuite : public hummbox::testing::EngineSuite {
 protected:
  void SetUp() override {
    EngineSuite::SetUp();
    if (IsSkipped()) return;
    storage_ = Open();
  }
  void TearDown() override {
    storage_.reset();
    EngineSuite::TearDown();
  }
  std::unique_ptr<Storage> Open() { return OpenStorage(url_, folder_); }

  std::unique_ptr<Storage> storage_;
};

TEST_P(StorageSuite, PlayersAreFoundByCredentialHashAndIdAndKeepTheirName) {
  Storage& s = *storage_;
  EXPECT_TRUE(s.AddPlayer("p1", "hash1", 100));
  EXPECT_FALSE(s.AddPlayer("p1", "hash2", 100));  // id taken
  EXPECT_FALSE(s.AddPlayer("p2", "hash1", 100));  // credential taken
  auto byHash = s.FindPlayerByCredential("hash1");
  ASSERT_TRUE(byHash);
  EXPECT_EQ(byHash->playerId, "p1");
  EXPECT_FALSE(byHash->name);
  EXPECT_FALSE(s.FindPlayerByCredential("hash2"));
  EXPECT_TRUE(s.SetPlayerName("p1", "Ann 🎤"));
  EXPECT_FALSE(s.SetPlayerName("nobody", "Bob"));
  EXPECT_EQ(s.FindPlayer("p1")->name, "Ann 🎤");
  EXPECT_FALSE(s.FindPlayer("nobody"));
}

TEST_P(StorageSuite, RecordsAreStoredVerbatimReplacedWholeAndKeptApartPerPlayer) {
  Storage& s = *storage_;
  const std::string wallet =
      R"({"PlayerName":"Ann","PlayerTickets":5,"Big":9223372036854775806,"Next":253402300799,"F":1.50,"U":"\u00e9 é"})";
  s.SaveRecords("p1", {{"PlayerWalletV1", wallet}, {"PlayerName", R"("Ann")"}, {"Nothing", "null"}});
  s.SaveRecords("p2", {{"PlayerWalletV1", "{}"}});
  auto got = s.LoadRecords("p1", {"PlayerWalletV1", "PlayerName", "Nothing", "Absent"});
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got["PlayerWalletV1"], wallet);
  EXPECT_EQ(got["Nothing"], "null");
  EXPECT_EQ(got.count("Absent"), 0u);

  s.SaveRecords("p1", {{"PlayerWalletV1", R"({"b":1,"a":2})"}});
  got = s.LoadRecords("p1", {"PlayerWalletV1", "PlayerName"});
  EXPECT_EQ(got["PlayerWalletV1"], R"({"b":1,"a":2})");
  EXPECT_EQ(got["PlayerName"], R"("Ann")");  // a key not in the save stays
  EXPECT_EQ(s.LoadRecords("p2", {"PlayerWalletV1", "PlayerName"}),
            (std::map<std::string, std::string>{{"PlayerWalletV1", "{}"}}));
  EXPECT_TRUE(s.LoadRecords("p3", {"PlayerWalletV1"}).empty());
  EXPECT_TRUE(s.LoadRecords("p1", {}).empty());
}

TEST_P(StorageSuite, KeysWithQuotesAndBackslashesAreJustKeys) {
  // The service allows none of these, but the storage must not be the thing that says so.
  storage_->SaveRecords("p1", {{"a\"b", "1"}, {"c\\d", "2"}, {"e,f}", "3"}});
  auto got = storage_->LoadRecords("p1", {"a\"b", "c\\d", "e,f}", "a"});
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"a\"b", "1"}, {"c\\d", "2"}, {"e,f}", "3"}}));
}

TEST_P(StorageSuite, SavesFromManyThreadsAllLand) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i)
        storage_->SaveRecords("p" + std::to_string(t), {{"k" + std::to_string(i), std::to_string(i)}});
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    std::vector<std::string> keys;
    for (int i = 0; i < 25; ++i) keys.push_back("k" + std::to_string(i));
    EXPECT_EQ(storage_->LoadRecords("p" + std::to_string(t), keys).size(), 25u);
  }
}

TEST_P(StorageSuite, WhatWasSavedIsThereAfterReopening) {
  if (GetParam() == "sqlite-memory") GTEST_SKIP() << "nothing outlives an in-memory database";
  storage_->AddPlayer("p1", "h1", 1);
  storage_->SaveRecords("p1", {{"k", R"({"z":1,"a":[1,2]})"}});
  storage_->Flush();
  storage_.reset();
  storage_ = Open();
  EXPECT_EQ(storage_->FindPlayerByCredential("h1")->playerId, "p1");
  EXPECT_EQ(storage_->LoadRecords("p1", {"k"})["k"], R"({"z":1,"a":[1,2]})");
}

INSTANTIATE_TEST_SUITE_P(Engines, StorageSuite, hummbox::testing::Engines(), hummbox::testing::EngineName);

TEST(OpenStorage, RedactsThePasswordOfAUrl) {
  EXPECT_EQ(RedactUrl("postgresql://hb:s3cret@db.example:5432/hummbox"), "postgresql://hb:***@db.example:5432/hummbox");
  EXPECT_EQ(RedactUrl("postgresql://db/h?user=hb&password=s3cret&sslmode=require"),
            "postgresql://db/h?user=hb&password=***&sslmode=require");
  EXPECT_EQ(RedactUrl("postgresql://hb@db/h"), "postgresql://hb@db/h");
  EXPECT_THROW(OpenStorage("mysql://x", "/tmp"), StorageError);
}

}  // namespace
