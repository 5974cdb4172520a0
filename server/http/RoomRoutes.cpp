/*
 * Serves the room calls over JSON. Handle picks the call from the path, checks the method, the
 * bearer token and the rate limit in that order, and only then runs the call. The calls report
 * trouble by throwing, and Handle turns what was thrown into an error answer through RefusalOf.
 * Match may also answer after Handle has returned: SearchLater then sets the request's timer again
 * and again until a search step gives a room or throws, and does its own catching.
 */
#include "server/http/RoomRoutes.h"

#include <thread>

#include "platform/sessions/RoomJson.h"
#include "server/records/JsonCheck.h"
#include "server/rooms/RoomError.h"

namespace hummbox::server::http {
namespace {

using nlohmann::json;
using sessions::RoomErrorCode;

// Room bodies nest properties inside options inside the envelope.
constexpr int kBodyDepth = 6;
constexpr std::string_view kPrefix = "/v1/rooms";

std::string Dump(const json& j) {
  // Invalid UTF-8 in a string is written as the replacement character; the library's default would
  // throw here.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

Response Refusal(RoomErrorCode code) {
  rooms::RoomError e(code);
  return Response::Error(e.httpStatus(), e.code(), e.what());
}

// The answer to what a room call threw.
Response RefusalOf(std::exception_ptr thrown) {
  // Anything unrecognised ends as ServiceUnavailable, and the text sent is a RoomError's own, so
  // the message of a storage or library exception doesn't reach the client.
  try {
    std::rethrow_exception(thrown);
  } catch (const rooms::RoomError& e) {
    return Refusal(e.kind());
  } catch (const sessions::RoomJsonError&) {
    return Refusal(RoomErrorCode::InvalidOptions);
  } catch (const json::exception&) {
    return Refusal(RoomErrorCode::InvalidOptions);
  } catch (const storage::StorageError&) {
    return Refusal(RoomErrorCode::ServiceUnavailable);
  } catch (...) {
    return Refusal(RoomErrorCode::ServiceUnavailable);
  }
}

json Body(const Request& r) {
  // No body counts as an empty object, so a call whose fields are all optional can be made without
  // one.
  if (r.body.empty()) return json::object();
  // The depth is checked on the text, before the parser builds a tree from it.
  if (!records::IsJsonWithin(r.body, kBodyDepth)) throw rooms::RoomError(RoomErrorCode::InvalidOptions);
  json body = json::parse(r.body, nullptr, false);
  // With exceptions off, a failed parse gives a discarded value, which is no object either, so
  // this one test covers both cases.
  if (!body.is_object()) throw rooms::RoomError(RoomErrorCode::InvalidOptions);
  return body;
}

const json& Field(const json& body, const char* key) {
  // Static, because a reference to it is returned. A found field is a reference into `body`, which
  // the caller must keep alive while using it.
  static const json kEmpty = json::object();
  auto it = body.find(key);
  return it == body.end() ? kEmpty : *it;
}

Response Granted(const rooms::RoomGrant& g, const std::string& player) {
  return {200, Dump(json{{"room", sessions::ToJson(g.room)},
                         {"playerId", player},
                         {"isHost", g.isHost},
                         {"relay", {{"node", g.node}, {"token", g.relayToken}}}})};
}

}  // namespace

RoomRoutes::RoomRoutes(auth::AuthService& auth, rooms::RoomService& rooms, auth::RateLimitConfig rate)
    : auth_(auth), rooms_(rooms), limiter_(rate) {}

std::optional<Response> RoomRoutes::Handle(const Request& r) {
  // nullopt means the path belongs to other routes: "/v1/rooms" and "/v1/rooms/x" are taken here,
  // "/v1/roomsx" is not.
  if (r.path.compare(0, kPrefix.size(), kPrefix) != 0 ||
      (r.path.size() > kPrefix.size() && r.path[kPrefix.size()] != '/'))
    return std::nullopt;
  // Which call the path names, and the one method it takes; none for a path of no call.
  std::string rest = r.path.substr(kPrefix.size());
  std::string id, action;
  const char* method = nullptr;
  if (rest.empty() || rest == "/join" || rest == "/match" || rest == "/query") {
    method = "POST";
  } else {
    // "/<id>" or "/<id>/<action>"
    auto slash = rest.find('/', 1);
    // For "/ab/save" the slash is at 3, so the id is "ab" and the action "save". "/ab" and "/ab/"
    // both have an empty action and mean GET.
    id = rest.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
    action = slash == std::string::npos ? "" : rest.substr(slash + 1);
    if (action.empty())
      method = "GET";
    else if (action == "save" || action == "delete" || action == "leave")
      method = "POST";
  }
  if (!method) return Response::Error(404, "not_found", "No such API.");
  if (r.method != method) return Response::Error(405, "method_not_allowed", "Method not allowed.");
  try {
    static const std::string bearer = "Bearer ";
    if (r.authorization.compare(0, bearer.size(), bearer) != 0) return Refusal(RoomErrorCode::NotSignedIn);
    auto player = auth_.VerifyToken(r.authorization.substr(bearer.size()));
    if (!player) return Refusal(RoomErrorCode::NotSignedIn);
    // Comes after the token check, so only requests with a valid token count. The limit is kept by
    // client address, not by player, so players behind one address share it.
    if (!limiter_.Allow(r.clientAddress,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()))
      return Refusal(RoomErrorCode::RateLimited);

    if (rest.empty()) return Create(r, *player);
    if (rest == "/join") return Join(r, *player);
    if (rest == "/match") return Match(r, *player);
    if (rest == "/query") return Query(r, *player);
    // Room ids are 32 lower-case hex digits; anything else is no room.
    if (id.size() != 32 || id.find_first_not_of("0123456789abcdef") != std::string::npos)
      return Refusal(RoomErrorCode::RoomNotFound);
    return OfRoom(r, *player, id, action);
  } catch (...) {
    return RefusalOf(std::current_exception());
  }
}

Response RoomRoutes::Create(const Request& r, const std::string& player) {
  return Granted(rooms_.Create(player, sessions::CreateOptionsFromJson(Body(r))), player);
}

Response RoomRoutes::Join(const Request& r, const std::string& player) {
  json body = Body(r);
  auto code = body.find("code");
  if (code == body.end() || !code->is_string()) throw rooms::RoomError(RoomErrorCode::InvalidOptions);
  // Without "options" the field is read as an empty object.
  return Granted(
      rooms_.JoinByCode(player, code->get<std::string>(), sessions::JoinOptionsFromJson(Field(body, "options"))),
      player);
}

Response RoomRoutes::Match(const Request& r, const std::string& player) {
  json body = Body(r);
  auto match = sessions::QuickMatchFromJson(Field(body, "match"));
  auto create = sessions::CreateOptionsFromJson(Field(body, "create"));
  if (!r.later)  // no server timer: the wait holds this thread for at most the (capped) search time-out
    return Granted(rooms_.MatchOrCreate(
                       player, match, create,
                       [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }),
                   player);
  // The first search runs at once, with 0 s waited, so a room found right away is answered
  // directly; what it throws goes to Handle's catch.
  if (auto grant = rooms_.MatchStep(player, match, create, 0)) return Granted(*grant, player);
  // The timer must be set before Later is returned, as the session waits on nothing else.
  SearchLater(r.later, player, match, create, std::chrono::steady_clock::now());
  return Response::Later();
}

void RoomRoutes::SearchLater(std::shared_ptr<Later> later, const std::string& player,
                             const sessions::QuickMatchOptions& match, const sessions::RoomCreateOptions& create,
                             std::chrono::steady_clock::time_point start) {
  auto waited = [start] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
  // Copies, not references: the request and the caller's locals are gone when the timer fires.
  // `this` is not copied, so the routes must outlive the pending timers.
  later->after(rooms_.NextSearchIn(match, waited()), [=, this] {
    std::optional<Response> answer;
    // This runs from the timer, long after Handle's try block was left, so an exception has to be
    // caught here or it would leave the event loop's run().
    try {
      if (auto grant = rooms_.MatchStep(player, match, create, waited())) answer = Granted(*grant, player);
    } catch (...) {
      answer = RefusalOf(std::current_exception());
    }
    if (answer)
      later->answer(std::move(*answer));
    else
      SearchLater(later, player, match, create, start);
  });
}

Response RoomRoutes::Query(const Request& r, const std::string&) {
  json body = Body(r);
  auto filters = body.find("filters");
  json out = json::array();
  // Missing filters are read as an empty list.
  for (const auto& s : rooms_.Query(sessions::FiltersFromJson(filters == body.end() ? json::array() : *filters)))
    out.push_back(sessions::ToJson(s));
  return {200, Dump(json{{"rooms", out}})};
}

Response RoomRoutes::OfRoom(const Request& r, const std::string& player, const std::string& roomId,
                            const std::string& action) {
  if (action.empty()) return {200, Dump(json{{"room", sessions::ToJson(rooms_.Get(player, roomId))}})};
  if (action == "save")
    return {200,
            Dump(json{{"room", sessions::ToJson(rooms_.Save(player, roomId, sessions::ChangesFromJson(Body(r))))}})};
  // Handle lets through only the empty action, "save", "delete" and "leave", so the last branch is
  // leave. A new action needs its own branch here, or it would make the player leave the room.
  if (action == "delete")
    rooms_.Delete(player, roomId);
  else
    rooms_.Leave(player, roomId);
  return {200, "{}"};
}

}  // namespace hummbox::server::http
