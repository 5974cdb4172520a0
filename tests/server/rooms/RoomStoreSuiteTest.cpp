// One suite for every room directory engine: SQLite in memory, SQLite in a file, and PostgreSQL
// on a server the test starts itself (skipped, with the reason, when it is not installed). Two
// stores on one database stand for two nodes.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "server/rooms/OpenRoomStore.h"
#include "tests/server/support/EngineSuite.h"

using namespace hummbox::server::rooms;

namespace {

class RoomStoreSuite : public hummbox::testing::EngineSuite {
 protected:
  void SetUp() override {
    EngineSuite::SetUp();
    if (IsSkipped()) return;
    store_ = OpenRoomStore(url_, folder_);
  }
  void TearDown() override {
    store_.reset();
    EngineSuite::TearDown();
  }
  static RoomRow Row(std::string id, std::string code, bool listed, std::int64_t created) {
    RoomRow row{id, code, "node-a", Listing(listed), created, 0, R"({"name":")" + id + R"("})"};
    row.index.host = "host-" + id;
    return row;
  }
  static RoomIndex Listing(bool listed) {
    RoomIndex x;
    x.listed = listed;
    return x;
  }
  static std::vector<std::string> Ids(const std::vector<RoomRow>& rows) {
    std::vector<std::string> ids;
    for (auto& r : rows) ids.push_back(r.id);
    return ids;
  }

  std::unique_ptr<RoomStore> store_;
};

TEST_P(RoomStoreSuite, RoomsAreFoundByIdAndCodeAndIdsAndCodesStayUnique) {
  RoomStore& s = *store_;
  EXPECT_TRUE(s.Insert(Row("r1", "ABCDEF", true, 10)));
  EXPECT_FALSE(s.Insert(Row("r1", "ZZZZZZ", true, 10)));  // id taken
  EXPECT_FALSE(s.Insert(Row("r2", "ABCDEF", true, 10)));  // code taken
  auto byCode = s.FindByCode("ABCDEF");
  ASSERT_TRUE(byCode);
  EXPECT_EQ(byCode->id, "r1");
  EXPECT_EQ(byCode->node, "node-a");
  EXPECT_EQ(byCode->version, 1);
  EXPECT_EQ(byCode->record, R"({"name":"r1"})");
  EXPECT_FALSE(s.FindByCode("abcdef"));  // looked up exactly
  EXPECT_FALSE(s.Find("r2"));
  EXPECT_TRUE(s.Remove("r1"));
  EXPECT_FALSE(s.Remove("r1"));
  EXPECT_TRUE(s.Insert(Row("r2", "ABCDEF", true, 10)));  // a gone room's code is free again
}

TEST_P(RoomStoreSuite, ReplaceIsACompareAndSetOnTheVersion) {
  RoomStore& s = *store_;
  s.Insert(Row("r1", "AAAAAA", false, 1));
  RoomIndex x{"ann", true, true, 2, "6:1", std::nullopt};
  EXPECT_TRUE(s.Replace("r1", 1, x, "v2"));
  EXPECT_FALSE(s.Replace("r1", 1, Listing(false), "stale"));  // someone else won
  auto row = s.Find("r1");
  EXPECT_EQ(row->version, 2);
  EXPECT_EQ(row->record, "v2");
  EXPECT_EQ(row->index.host, "ann");
  EXPECT_TRUE(row->index.listed);
  EXPECT_TRUE(row->index.open);
  EXPECT_EQ(row->index.freeSlots, 2);
  EXPECT_EQ(row->index.slot1, "6:1");
  EXPECT_FALSE(row->index.slot2);
  EXPECT_FALSE(s.Replace("gone", 1, Listing(true), "x"));
}

TEST_P(RoomStoreSuite, ListedRoomsComeOldestFirstAndANodesRoomsGoTogether) {
  RoomStore& s = *store_;
  s.Insert(Row("new", "AAAAAA", true, 30));
  s.Insert(Row("hidden", "BBBBBB", false, 10));
  s.Insert(Row("old", "CCCCCC", true, 20));
  RoomRow other = Row("elsewhere", "DDDDDD", true, 5);
  other.node = "node-b";
  s.Insert(other);
  EXPECT_EQ(Ids(s.Search({})), (std::vector<std::string>{"elsewhere", "old", "new"}));
  EXPECT_EQ(Ids(s.Search({.limit = 2})), (std::vector<std::string>{"elsewhere", "old"}));
  EXPECT_EQ(s.RemoveNode("node-a"), 3);
  EXPECT_TRUE(s.Find("elsewhere"));
}

TEST_P(RoomStoreSuite, ASearchSelectsOnItsIndexedColumnsInItsOrderAndPage) {
  RoomStore& s = *store_;
  struct Room {
    const char* id;
    bool open;
    int free;
    const char* slot1;
    std::int64_t created;
  };
  const Room rooms[] = {
      {"a", true, 3, "6:1", 1},  {"b", true, 1, "6:1", 2}, {"c", true, 0, "6:1", 3},
      {"d", false, 2, "6:1", 4}, {"e", true, 1, "5:0", 5}, {"f", true, 1, "6:1", 6},
  };
  char code[] = "AAAAAA";
  for (const auto& r : rooms) {
    RoomRow row = Row(r.id, code, true, r.created);
    ++code[0];
    row.index = {std::string("host-") + r.id, true, r.open, r.free, r.slot1, "1"};
    ASSERT_TRUE(s.Insert(row));
  }
  RoomSearch match{.openOnly = true, .slot1 = "6:1", .slot2 = "1", .minFreeSlots = 1, .fullestFirst = true};
  EXPECT_EQ(Ids(s.Search(match)), (std::vector<std::string>{"b", "f", "a"}));
  match.limit = 1;
  EXPECT_EQ(Ids(s.Search(match)), (std::vector<std::string>{"b"}));
  EXPECT_EQ(Ids(s.Search({.slot1 = "6:1", .slot2 = "0"})), std::vector<std::string>{});
  EXPECT_EQ(Ids(s.Search({.slot1 = "6:1"})), (std::vector<std::string>{"a", "b", "c", "d", "f"}));
}

TEST_P(RoomStoreSuite, HostsAreCountedAndRoomsWhoseHostNeverArrivedExpire) {
  RoomStore& s = *store_;
  s.Insert(Row("early", "AAAAAA", true, 10));
  s.Insert(Row("arrived", "BBBBBB", true, 10));
  s.Insert(Row("late", "CCCCCC", true, 50));
  RoomRow other = Row("elsewhere", "DDDDDD", true, 10);
  other.node = "node-b";
  other.index.host = "host-early";
  s.Insert(other);
  EXPECT_EQ(s.CountHosted("host-early"), 2);
  EXPECT_EQ(s.CountHosted("nobody"), 0);
  s.MarkHostArrived("arrived");
  EXPECT_TRUE(s.Find("arrived")->hostArrived);
  EXPECT_EQ(s.Find("arrived")->version, 1);
  auto gone = s.RemoveUnarrived("node-a", 20);
  ASSERT_EQ(Ids(gone), std::vector<std::string>{"early"});
  EXPECT_EQ(gone[0].index.host, "host-early");
  EXPECT_TRUE(s.Find("arrived"));
  EXPECT_TRUE(s.Find("late"));
  EXPECT_TRUE(s.Find("elsewhere"));  // another node's relay decides about its own rooms
}

TEST_P(RoomStoreSuite, TheRoomsOfANodeNotHeardFromInTimeExpireAndNobodyElses) {
  RoomStore& s = *store_;
  RoomRow a = Row("a1", "AAAAAA", true, 1), b = Row("b1", "BBBBBB", true, 1), c = Row("c1", "CCCCCC", true, 1);
  b.node = "node-b";
  c.node = "node-c";  // never heard of: left alone, nobody knows its age
  for (const auto& r : {a, b, c}) ASSERT_TRUE(s.Insert(r));
  s.Heartbeat("node-a", 1000);
  s.Heartbeat("node-b", 1000);
  s.Heartbeat("node-a", 5000);              // node-b has died without starting again
  EXPECT_EQ(s.RemoveSilentNodes(1000), 0);  // both heard at the cut-off: not yet silent
  EXPECT_EQ(s.RemoveSilentNodes(3000), 1);
  EXPECT_FALSE(s.Find("b1"));
  EXPECT_TRUE(s.Find("a1"));
  EXPECT_TRUE(s.Find("c1"));
  // node-b comes back: heard again, its new rooms stay.
  s.Heartbeat("node-b", 6000);
  b.id = "b2";
  ASSERT_TRUE(s.Insert(b));
  EXPECT_EQ(s.RemoveSilentNodes(5500), 1);  // node-a's turn
  EXPECT_TRUE(s.Find("b2"));
  EXPECT_FALSE(s.Find("a1"));
}

TEST_P(RoomStoreSuite, OfManyThreadsRacingForOneVersionExactlyOneWins) {
  store_->Insert(Row("r1", "AAAAAA", true, 1));
  std::atomic<int> wins{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] { wins += store_->Replace("r1", 1, Listing(true), "by " + std::to_string(t)); });
  for (auto& th : threads) th.join();
  EXPECT_EQ(wins.load(), 1);
  EXPECT_EQ(store_->Find("r1")->version, 2);
}

TEST_P(RoomStoreSuite, TwoNodesOnOneDatabaseShareTheDirectory) {
  if (GetParam() == "sqlite-memory") GTEST_SKIP() << "an in-memory database belongs to one connection";
  auto other = OpenRoomStore(url_, folder_);
  store_->Insert(Row("r1", "ABCDEF", true, 1));
  auto seen = other->FindByCode("ABCDEF");
  ASSERT_TRUE(seen);
  EXPECT_TRUE(other->Replace("r1", 1, Listing(true), "from b"));
  EXPECT_FALSE(store_->Replace("r1", 1, Listing(true), "from a"));
  EXPECT_EQ(store_->Find("r1")->record, "from b");
}

INSTANTIATE_TEST_SUITE_P(Engines, RoomStoreSuite, hummbox::testing::Engines(), hummbox::testing::EngineName);

}  // namespace
