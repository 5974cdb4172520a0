// The room routes without sockets, mounted on the API's routes: a room's life through them,
// and the refusals a client gets for what it may not send or do.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/sessions/RoomJson.h"
#include "server/http/RoomRoutes.h"
#include "server/rooms/SqliteRoomStore.h"
#include "server/storage/sqlite/SqliteStorage.h"

using namespace hummbox::server;
using nlohmann::json;

namespace {

// Passes request values straight to the API's routes, which hand room paths to the mounted room
// routes. Both share one sign-in service, so a token issued by the former is accepted by the
// latter.
class RoomRoutesTest : public ::testing::Test {
 protected:
  RoomRoutesTest() {
    // Members are built before this body runs, so roomRoutes already exists, and it lives as long
    // as the routes that call it.
    routes.Mount([this](const http::Request& r) { return roomRoutes.Handle(r); });
  }
  static auth::AuthConfig Config() {
    auth::AuthConfig c;
    c.tokenKey = std::string(32, 'k');
    return c;
  }
  // A null body is sent as no text at all, while an empty JSON object is sent as "{}". An empty
  // token sends no authorization.
  http::Response Call(const std::string& method, const std::string& path, const json& body, const std::string& token) {
    return routes.Handle(
        {method, path, token.empty() ? "" : "Bearer " + token, body.is_null() ? "" : body.dump(), "10.0.0.1"});
  }
  // Parses without exceptions: an answer that is not JSON gives a discarded value after the status
  // check has been recorded.
  json Ok(const std::string& method, const std::string& path, const json& body, const std::string& token) {
    auto r = Call(method, path, body, token);
    EXPECT_EQ(r.status, 200) << path << " " << r.body;
    return json::parse(r.body, nullptr, false);
  }
  // Each call signs in a new anonymous player, so two calls give two different players. The
  // address differs from the one the room calls come from.
  std::string Token() {
    auto r = routes.Handle({"POST", "/v1/auth/anonymous", "", "{}", "10.0.0.2"});
    return json::parse(r.body)["sessionToken"];
  }
  // Built from the client's own options type and serializer, so the routes are tested with the
  // body a client would really send. The player limit is left at its default.
  static json CreateBody() {
    hummbox::sessions::RoomCreateOptions o;
    o.name = "Hummbox Room";
    o.properties["quickPlay"] = {"1", hummbox::sessions::Visibility::Public, hummbox::sessions::IndexSlot::Slot2};
    return hummbox::sessions::ToJson(o);
  }

  // Each ":memory:" database is separate and private to its connection, so every test starts
  // empty.
  storage::SqliteStorage storage{":memory:"};
  rooms::SqliteRoomStore roomStore{":memory:"};
  // The services below hold to the order they depend on each other: stores, then services, then
  // routes. Members are initialized in the order they are declared, so moving one up could hand
  // over something not yet built.
  auth::AuthService auth{storage, Config()};
  records::RecordService records{storage};
  rooms::RoomService rooms{roomStore};
  http::Routes routes{auth, records, auth::RateLimitConfig{.perMinute = 60, .burst = 50}};
  http::RoomRoutes roomRoutes{auth, rooms, auth::RateLimitConfig{.perMinute = 600, .burst = 100}};
};

TEST_F(RoomRoutesTest, ARoomIsCreatedOpenedJoinedByCodeListedAndEnded) {
  std::string ann = Token(), bob = Token();
  json created = Ok("POST", "/v1/rooms", CreateBody(), ann);
  EXPECT_TRUE(created["isHost"]);
  EXPECT_EQ(created["relay"]["node"], "local");
  EXPECT_EQ(created["relay"]["token"].get<std::string>().size(), 64u);
  // The id goes into the paths, the code is what another player joins with.
  std::string id = created["room"]["id"], code = created["room"]["code"];

  // A locked room answers as a missing code does.
  auto locked = Call("POST", "/v1/rooms/join", {{"code", code}}, bob);
  EXPECT_EQ(locked.status, 404);
  EXPECT_EQ(json::parse(locked.body), (json{{"error", "room_not_found"}, {"message", "Room not found."}}));
  // Both flags matter to the steps below: unlocked for the join by code, public for the query to
  // list the room.
  Ok("POST", "/v1/rooms/" + id + "/save", {{"isLocked", false}, {"isPrivate", false}}, ann);

  json joined = Ok("POST", "/v1/rooms/join", {{"code", code}, {"options", json::object()}}, bob);
  EXPECT_FALSE(joined["isHost"]);
  EXPECT_EQ(joined["room"]["members"].size(), 2u);
  json listed = Ok("POST", "/v1/rooms/query",
                   {{"filters", json::array({{{"field", "slot2"}, {"op", "eq"}, {"value", "1"}}})}}, bob);
  ASSERT_EQ(listed["rooms"].size(), 1u);
  // The default limit of 4 less Ann and Bob.
  EXPECT_EQ(listed["rooms"][0]["availableSlots"], 2);

  // Bob is a member, so the room is no secret to him and the answer is 403, unlike the 404 he got
  // for the locked room.
  EXPECT_EQ(Call("POST", "/v1/rooms/" + id + "/save", {{"isLocked", true}}, bob).status, 403);
  Ok("POST", "/v1/rooms/" + id + "/leave", nullptr, bob);
  EXPECT_EQ(Ok("GET", "/v1/rooms/" + id, nullptr, ann)["room"]["members"].size(), 1u);
  Ok("POST", "/v1/rooms/" + id + "/delete", nullptr, ann);
  EXPECT_EQ(Call("GET", "/v1/rooms/" + id, nullptr, ann).status, 404);
}

TEST_F(RoomRoutesTest, QuickMatchOverHttpCreatesWhenNothingIsOpen) {
  std::string ann = Token();
  // A timeout of 0 means no waiting, and with no room in the store the match falls through to the
  // create part. The room made this way starts locked, as any new one does.
  json body = {{"match", {{"filters", json::array()}, {"timeoutSeconds", 0.0}}}, {"create", CreateBody()}};
  json g = Ok("POST", "/v1/rooms/match", body, ann);
  EXPECT_TRUE(g["isHost"]);
  EXPECT_TRUE(g["room"]["isLocked"]);
}

TEST_F(RoomRoutesTest, RefusalsAreShortTableAnswersThatChangeNothing) {
  std::string ann = Token();
  json created = Ok("POST", "/v1/rooms", CreateBody(), ann);
  std::string id = created["room"]["id"];
  // The body is raw text, not a json value, so that broken JSON can be sent as well.
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    std::string token;
    int status;
    std::string code;
  };
  json tooMany = CreateBody();
  tooMany["maxPlayers"] = 9;
  // A field the server does not know is refused, not ignored.
  json unknownField = CreateBody();
  unknownField["isAdmin"] = true;
  // Sign-in is tested first, then bodies, paths and methods. The last groups show fine
  // differences: "/v1/rooms/../../etc" is no room path and gives not_found, the quoted id is
  // looked up as an ordinary id and gives room_not_found, and GET on "/v1/rooms/join" gives 405
  // because that path exists for POST.
  const Case cases[] = {
      {"POST", "/v1/rooms", CreateBody().dump(), "", 401, "not_signed_in"},
      {"POST", "/v1/rooms", CreateBody().dump(), "forged.1.x", 401, "not_signed_in"},
      {"POST", "/v1/rooms", "{not json", ann, 400, "invalid_options"},
      {"POST", "/v1/rooms", "[]", ann, 400, "invalid_options"},
      {"POST", "/v1/rooms", tooMany.dump(), ann, 400, "invalid_options"},
      {"POST", "/v1/rooms", unknownField.dump(), ann, 400, "invalid_options"},
      {"POST", "/v1/rooms", R"({"name":1,"maxPlayers":4})", ann, 400, "invalid_options"},
      {"POST", "/v1/rooms/join", R"({"code":7})", ann, 400, "invalid_options"},
      {"POST", "/v1/rooms/join", R"({"code":"ZZZZZZ"})", ann, 404, "room_not_found"},
      {"POST", "/v1/rooms/query", R"({"filters":[{"field":"slot9","op":"eq","value":"x"}]})", ann, 400,
       "invalid_options"},
      {"POST", "/v1/rooms/match", R"({"match":{"timeoutSeconds":1e9},"create":{}})", ann, 400, "invalid_options"},
      {"GET", "/v1/rooms/../../etc", "", ann, 404, "not_found"},
      {"GET", "/v1/rooms/%27%20OR%201=1", "", ann, 404, "room_not_found"},
      {"POST", "/v1/rooms/" + id + "/explode", "", ann, 404, "not_found"},
      {"GET", "/v1/rooms", "", ann, 405, "method_not_allowed"},
      {"GET", "/v1/rooms/join", "", ann, 405, "method_not_allowed"},
      {"DELETE", "/v1/rooms/" + id, "", ann, 405, "method_not_allowed"},
      {"GET", "/v1/rooms/" + id + "/leave", "", ann, 405, "method_not_allowed"},
      {"POST", "/v1/rooms/" + id + "/save", R"({"isLocked":"yes"})", ann, 400, "invalid_options"},
  };
  for (const auto& c : cases) {
    auto r = routes.Handle({c.method, c.path, c.token.empty() ? "" : "Bearer " + c.token, c.body, "10.0.0.1"});
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.body;
    json answer = json::parse(r.body, nullptr, false);
    EXPECT_EQ(answer.value("error", ""), c.code) << c.path << " " << c.body;
    // No refusal may repeat the relay token that the host was granted when the room was created.
    EXPECT_EQ(r.body.find(created["relay"]["token"].get<std::string>()), std::string::npos);
  }
  // The last case tried to save a text as isLocked on this very room, as its host; the room must
  // still be locked.
  EXPECT_TRUE(Ok("GET", "/v1/rooms/" + id, nullptr, ann)["room"]["isLocked"]);
  EXPECT_EQ(rooms.Query({}).size(), 0u);  // still private: nothing was opened
}

}  // namespace
