// The record service on every storage engine (SQLite in memory, SQLite in a file, PostgreSQL on
// a server the test starts itself): what a save answered 200 for comes back byte for byte, a
// text with a NUL is refused, and a player's quota and save rate hold.
#include <gtest/gtest.h>

#include <filesystem>

#include "server/records/RecordService.h"
#include "server/storage/OpenStorage.h"
#include "tests/server/support/EngineSuite.h"

using namespace hummbox::server;

namespace {

class RecordEngines : public hummbox::testing::EngineSuite {
 protected:
  void SetUp() override {
    EngineSuite::SetUp();
    if (IsSkipped()) return;
    storage_ = storage::OpenStorage(url_, folder_);
  }
  void TearDown() override {
    storage_.reset();
    EngineSuite::TearDown();
  }
  static int StatusOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ServiceError& e) {
      return e.httpStatus();
    }
    return 200;
  }

  std::unique_ptr<storage::Storage> storage_;
};

TEST_P(RecordEngines, ARecordWithANulIsRefusedAndWhatIsTakenComesBackByteForByte) {
  records::RecordService records(*storage_);
  const std::string kept = "{\"a\":\"\\u0000 escaped, \xC3\xA9, \\\"q\\\"\",\"n\":1.50}";
  ASSERT_EQ(StatusOf([&] { records.Save("p1", {{"k", kept}}); }), 200);
  for (std::string bad : {std::string("{}\0 any text", 11), std::string("\"a\0b\"", 5), std::string("1\0", 2)})
    EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"k", bad}}); }), 400);
  EXPECT_EQ(records.Load("p1", {"k"}).at("k"), kept);
}

TEST_P(RecordEngines, APlayersRecordsStayWithinTheirQuotaOfKeysAndBytes) {
  records::RecordService records(*storage_, {.maxRecordBytes = 100, .maxPlayerKeys = 3, .maxPlayerBytes = 200});
  const std::string ninety = "\"" + std::string(88, 'x') + "\"";
  EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"a", ninety}, {"b", ninety}}); }), 200);
  EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"c", ninety}}); }), 413) << "270 bytes";
  EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"c", "1"}}); }), 200);
  EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"d", "1"}}); }), 413) << "a fourth key";
  EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"a", "2"}, {"d", "1"}}); }), 413) << "all or nothing";
  EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"a", ninety}}); }), 200) << "a replaced record counts once";
  EXPECT_EQ(StatusOf([&] {
              records.Save("p2", {{"a", ninety}, {"b", ninety}, {"c", "1"}});
            }),
            200)
      << "each player has a quota of its own";
  EXPECT_EQ(records.Load("p1", {"a", "b", "c", "d"}),
            (std::map<std::string, std::string>{{"a", ninety}, {"b", ninety}, {"c", "1"}}));
}

TEST_P(RecordEngines, APlayersSavesAreRateLimitedAndOthersAreNot) {
  records::RecordService records(*storage_, {.savesPerMinute = 60, .saveBurst = 3});
  for (int i = 0; i < 3; ++i) EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"k", std::to_string(i)}}); }), 200);
  EXPECT_EQ(StatusOf([&] { records.Save("p1", {{"k", "9"}}); }), 429);
  EXPECT_EQ(StatusOf([&] { records.Save("p2", {{"k", "1"}}); }), 200);
  EXPECT_EQ(records.Load("p1", {"k"}).at("k"), "2");
}

INSTANTIATE_TEST_SUITE_P(Engines, RecordEngines, hummbox::testing::Engines(), hummbox::testing::EngineName);

}  // namespace
