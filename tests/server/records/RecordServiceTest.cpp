#include <gtest/gtest.h>

#include "server/records/JsonCheck.h"
#include "server/records/RecordService.h"
#include "server/storage/sqlite/SqliteStorage.h"

using namespace hummbox::server;

namespace {

class RecordServiceTest : public ::testing::Test {
 protected:
  storage::SqliteStorage storage{":memory:"};
  records::RecordService records{storage, records::RecordLimits{.maxKeys = 4, .maxRecordBytes = 64, .maxDepth = 3}};
  int StatusOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ServiceError& e) {
      return e.httpStatus();
    }
    return 200;
  }
};

TEST_F(RecordServiceTest, LoadsWhatWasSavedForThatPlayerOnly) {
  records.Save("p1", {{"PlayerWalletV1", R"({"b":1,"a":9223372036854775806})"}});
  EXPECT_EQ(records.Load("p1", {"PlayerWalletV1", "PlayerWalletV1", "PlayerName"}),
            (std::map<std::string, std::string>{{"PlayerWalletV1", R"({"b":1,"a":9223372036854775806})"}}));
  EXPECT_TRUE(records.Load("p2", {"PlayerWalletV1"}).empty());
}

TEST_F(RecordServiceTest, ABadRequestIsRefusedWhole) {
  records.Save("p1", {{"a", "1"}});
  struct Case {
    const char* why;
    std::map<std::string, std::string> save;
    int status;
  } cases[] = {
      {"no keys", {}, 400},
      {"too many keys", {{"a", "1"}, {"b", "1"}, {"c", "1"}, {"d", "1"}, {"e", "1"}}, 400},
      {"empty key", {{"", "1"}}, 400},
      {"key with a space", {{"a b", "1"}}, 400},
      {"key too long", {{std::string(65, 'k'), "1"}}, 400},
      {"not JSON", {{"a", "2"}, {"b", "{"}}, 400},
      {"trailing text", {{"a", "2"}, {"b", "1 2"}}, 400},
      {"too deep", {{"a", "2"}, {"b", "[[[[1]]]]"}}, 400},
      {"bad UTF-8", {{"a", "2"}, {"b", "\"\xff\""}}, 400},
      {"too large", {{"a", "2"}, {"b", "\"" + std::string(80, 'x') + "\""}}, 413},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StatusOf([&] { records.Save("p1", c.save); }), c.status) << c.why;
    EXPECT_EQ(records.Load("p1", {"a", "b"}), (std::map<std::string, std::string>{{"a", "1"}})) << c.why;
  }
  EXPECT_EQ(StatusOf([&] { records.Load("p1", {}); }), 400);
  EXPECT_EQ(StatusOf([&] { records.Load("p1", {"a", "b", "c", "d", "e"}); }), 400);
  EXPECT_EQ(StatusOf([&] { records.Load("p1", {"a;DROP"}); }), 400);
}

TEST(JsonCheck, CountsDepthOutsideStringsOnly) {
  EXPECT_TRUE(records::IsJsonWithin(R"({"a":"[[[[[["})", 1));
  EXPECT_TRUE(records::IsJsonWithin(R"(["\"[[["])", 1));
  EXPECT_FALSE(records::IsJsonWithin("[[1]]", 1));
  EXPECT_FALSE(records::IsJsonWithin(std::string(100000, '['), 32));
  EXPECT_TRUE(records::IsJsonWithin(" null ", 1));
}

}  // namespace
