// The API's routes without sockets: what a client may send, what it gets back, and that a
// refused request (or one with a wrong or expired token) reads and writes nothing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/http/Routes.h"
#include "server/storage/sqlite/SqliteStorage.h"

using namespace hummbox::server;
using nlohmann::json;

namespace {

class RoutesTest : public ::testing::Test {
 protected:
  RoutesTest()
      : auth(storage, Config(), [this] { return now; }),
        records(storage),
        routes(auth, records, auth::RateLimitConfig{.perMinute = 60, .burst = 5}) {}
  static auth::AuthConfig Config() {
    auth::AuthConfig c;
    c.tokenKey = std::string(32, 'k');
    return c;
  }
  http::Response Call(const std::string& method, const std::string& path, const std::string& body,
                      const std::string& token = "", const std::string& address = "10.0.0.1") {
    return routes.Handle({method, path, token.empty() ? "" : "Bearer " + token, body, address});
  }
  json SignIn(const std::string& body = "{}") {
    auto r = Call("POST", "/v1/auth/anonymous", body);
    EXPECT_EQ(r.status, 200) << r.body;
    return json::parse(r.body);
  }

  storage::SqliteStorage storage{":memory:"};
  std::int64_t now = 1'800'000'000;
  auth::AuthService auth;
  records::RecordService records;
  http::Routes routes;
};

TEST_F(RoutesTest, SignInSaveLoadAndNameRoundTrip) {
  json a = SignIn();
  std::string token = a["sessionToken"];
  EXPECT_EQ(a["name"], nullptr);
  auto save =
      Call("POST", "/v1/records/save",
           R"({"records":{"PlayerWalletV1":"{\"b\":1,\"a\":9223372036854775806}","PlayerName":"\"Ann\""}})", token);
  EXPECT_EQ(save.status, 200) << save.body;
  auto load = Call("POST", "/v1/records/load", R"({"keys":["PlayerWalletV1","Absent"]})", token);
  EXPECT_EQ(load.body, R"({"records":{"PlayerWalletV1":"{\"b\":1,\"a\":9223372036854775806}"}})");
  EXPECT_EQ(Call("PUT", "/v1/players/me/name", R"({"name":" Ann "})", token).body, R"({"name":"Ann"})");
  json again = SignIn(json{{"deviceCredential", a["deviceCredential"]}}.dump());
  EXPECT_EQ(again["playerId"], a["playerId"]);
  EXPECT_EQ(again["name"], "Ann");
  EXPECT_FALSE(again.contains("deviceCredential"));
  json refreshed = json::parse(Call("POST", "/v1/auth/refresh", "", token).body);
  EXPECT_EQ(refreshed["playerId"], a["playerId"]);
  EXPECT_EQ(Call("GET", "/v1/status", "").status, 200);
}

TEST_F(RoutesTest, ConnectivityProbeAnswers204WithoutAToken) {
  auto probe = Call("GET", "/generate_204", "");
  EXPECT_EQ(probe.status, 204);
  EXPECT_EQ(probe.body, "");
  EXPECT_EQ(Call("POST", "/generate_204", "").status, 405);
}

TEST_F(RoutesTest, BadRequestsGetAShortAnswerAndChangeNothing) {
  json a = SignIn();
  std::string token = a["sessionToken"];
  ASSERT_EQ(Call("POST", "/v1/records/save", R"({"records":{"k":"1"}})", token).status, 200);
  struct Case {
    const char* why;
    std::string method, path, body;
    int status;
  } cases[] = {
      {"not JSON", "POST", "/v1/records/save", "{", 400},
      {"not an object", "POST", "/v1/records/save", "[1]", 400},
      {"too deep", "POST", "/v1/records/save", R"({"records":{"k":"2"},"x":[[[[[1]]]]]})", 400},
      {"records not an object", "POST", "/v1/records/save", R"({"records":["k"]})", 400},
      {"record not a text", "POST", "/v1/records/save", R"({"records":{"k":2}})", 400},
      {"record not JSON", "POST", "/v1/records/save", R"({"records":{"k":"2","j":"{"}})", 400},
      {"bad key", "POST", "/v1/records/save", R"({"records":{"k":"2","a/b":"1"}})", 400},
      {"no records", "POST", "/v1/records/save", R"({"records":{}})", 400},
      {"keys not strings", "POST", "/v1/records/load", R"({"keys":[1]})", 400},
      {"too many keys", "POST", "/v1/records/load", json{{"keys", std::vector<std::string>(40, "k")}}.dump(), 400},
      {"name not a text", "PUT", "/v1/players/me/name", R"({"name":5})", 400},
      {"name with a control", "PUT", "/v1/players/me/name", "{\"name\":\"a\\u0007b\"}", 400},
      {"wrong method", "GET", "/v1/records/save", "", 405},
      {"unknown path", "POST", "/v1/records/delete", "{}", 404},
  };
  for (const auto& c : cases) {
    auto r = Call(c.method, c.path, c.body, token);
    EXPECT_EQ(r.status, c.status) << c.why << ": " << r.body;
    json answer = json::parse(r.body);
    EXPECT_TRUE(answer["message"].is_string()) << c.why;
    EXPECT_LT(answer["message"].get<std::string>().size(), 120u) << c.why;
  }
  EXPECT_EQ(records.Load(a["playerId"].get<std::string>(), {"k", "j"}),
            (std::map<std::string, std::string>{{"k", "1"}}));
  EXPECT_FALSE(storage.FindPlayer(a["playerId"].get<std::string>())->name);
  EXPECT_EQ(Call("POST", "/v1/auth/anonymous", R"({"deviceCredential":5})").status, 400);
}

TEST_F(RoutesTest, AWrongOrExpiredTokenReadsAndWritesNothing) {
  json a = SignIn(), b = SignIn();
  std::string tokenA = a["sessionToken"];
  ASSERT_EQ(Call("POST", "/v1/records/save", R"({"records":{"k":"\"mine\""}})", tokenA).status, 200);
  std::string forged = tokenA;
  forged.replace(0, 32, b["playerId"].get<std::string>());  // b's id under a's signature
  for (const std::string& bad : {std::string("nonsense"), forged, std::string()}) {
    EXPECT_EQ(Call("POST", "/v1/records/load", R"({"keys":["k"]})", bad).status, 401);
    EXPECT_EQ(Call("POST", "/v1/records/save", R"({"records":{"k":"\"theirs\""}})", bad).status, 401);
  }
  // A player id in the body is not believed.
  Call("POST", "/v1/records/save", json{{"playerId", b["playerId"]}, {"records", {{"k", "1"}}}}.dump(), tokenA);
  EXPECT_TRUE(records.Load(b["playerId"].get<std::string>(), {"k"}).empty());
  now += 3601;
  EXPECT_EQ(Call("POST", "/v1/records/save", R"({"records":{"k":"\"late\""}})", tokenA).status, 401);
  EXPECT_EQ(Call("POST", "/v1/auth/refresh", "", tokenA).status, 401);
  EXPECT_EQ(records.Load(a["playerId"].get<std::string>(), {"k"}).at("k"), "1");
}

TEST_F(RoutesTest, SignInIsRateLimitedPerAddress) {
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Call("POST", "/v1/auth/anonymous", "{}", "", "10.0.0.9").status, 200);
  auto limited = Call("POST", "/v1/auth/anonymous", "{}", "", "10.0.0.9");
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(Call("POST", "/v1/auth/anonymous", "{}", "", "10.0.0.10").status, 200);
  routes.SetDraining();
  EXPECT_EQ(Call("GET", "/v1/status", "").status, 503);
}

}  // namespace
