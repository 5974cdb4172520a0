/*
 * Turns room operations into JSON calls to the server and their answers into rooms, summaries or
 * room failures. All requests go through Call, which adds the session token and maps errors.
 * Create, join and match pass their call to Enter, which builds the room, makes a transport from
 * the relay ticket and starts the room's network. The service and its rooms share one Link, so a
 * room's calls do not depend on the service still existing.
 */
#include "platform/sessions/HttpRoomService.h"

#include <cmath>

#include "platform/sessions/RelayTransport.h"
#include "platform/sessions/RoomFailure.h"
#include "platform/sessions/RoomJson.h"
#include "platform/sessions/RoomNetwork.h"

namespace hummbox::sessions {
namespace {

using nlohmann::json;

// A Room on a hummbox-server: its calls go to the room's own routes.
class HttpRoom final : public Room {
 public:
  HttpRoom(engine::Device& device, RoomSnapshot snapshot, std::string player,
           std::shared_ptr<HttpRoomService::Link> link)
      : Room(device, std::move(snapshot), std::move(player)), link_(std::move(link)) {}

 protected:
  engine::Task<RoomSnapshot> SaveCall(RoomChanges changes) override {
    return Saved(HttpRoomService::Call(link_, "POST", "/v1/rooms/" + Id() + "/save", ToJson(changes).dump()));
  }
  engine::Task<void> DeleteCall() override {
    return Done(HttpRoomService::Call(link_, "POST", "/v1/rooms/" + Id() + "/delete", ""));
  }
  engine::Task<void> LeaveCall() override {
    return Done(HttpRoomService::Call(link_, "POST", "/v1/rooms/" + Id() + "/leave", ""));
  }

 private:
  // The await stands outside the try, so a failure from Call keeps its own code; only an answer of
  // the wrong shape becomes ServiceUnavailable.
  static engine::Task<RoomSnapshot> Saved(engine::Task<json> call) {
    json answer = co_await call;
    try {
      co_return SnapshotFromJson(answer.at("room"));
    } catch (const std::exception&) {
      std::rethrow_exception(RoomFailure(RoomErrorCode::ServiceUnavailable));
    }
  }
  // Drops the answer's body; a failure still passes through to the caller.
  static engine::Task<void> Done(engine::Task<json> call) { co_await call; }

  std::shared_ptr<HttpRoomService::Link> link_;
};

}  // namespace

HttpRoomService::HttpRoomService(engine::Device& device, std::shared_ptr<http::HttpClient> http, std::string baseUrl,
                                 cloud::TokenSource token, RelayConnector relay, int timeoutSeconds)
    : device_(device),
      link_(std::make_shared<Link>(
          Link{std::move(http), std::move(baseUrl), std::move(token), std::move(relay), timeoutSeconds})) {}

// Takes its parameters by value because it is a coroutine: callers pass temporaries that would be
// gone when it resumes.
engine::Task<json> HttpRoomService::Call(std::shared_ptr<Link> link, std::string method, std::string path,
                                         std::string body, int extraSeconds) {
  http::HttpResponse answer;
  // At most two tries. Only a 401 leads to the second, which passes true to the token source; a
  // second 401 leaves the loop and is reported as a failure.
  for (int attempt = 0; attempt < 2; ++attempt) {
    cloud::SessionToken session = co_await link->token(attempt > 0);
    if (session.status != 200) std::rethrow_exception(RoomFailure(session.status, "", ""));
    http::HttpRequest request;
    request.method = method;
    request.url = link->baseUrl + path;
    request.headers = {{"Authorization", "Bearer " + session.token}, {"Content-Type", "application/json"}};
    request.body = body;
    request.timeoutSeconds = link->timeoutSeconds + extraSeconds;
    answer = co_await link->http->SendAsync(std::move(request));
    if (answer.status != 401) break;
  }
  // Parses without throwing: a body that is not JSON, such as a proxy's HTML page, gives a
  // discarded value, so `code` stays empty and the status decides the failure.
  json parsed = json::parse(answer.body, nullptr, false);
  std::string code = parsed.is_object() && parsed.contains("error") && parsed["error"].is_string()
                         ? parsed["error"].get<std::string>()
                         : std::string();
  // A filled-in `error` outweighs the status, which is then passed on as 0.
  if (!answer.Ok()) std::rethrow_exception(RoomFailure(answer.error.empty() ? answer.status : 0, code, ""));
  if (!parsed.is_object()) std::rethrow_exception(RoomFailure(RoomErrorCode::ServiceUnavailable));
  co_return parsed;
}

engine::Task<std::shared_ptr<Room>> HttpRoomService::Enter(engine::Device& device, std::shared_ptr<Link> link,
                                                           engine::Task<json> call) {
  json answer = co_await call;
  RoomSnapshot snapshot;
  RelayTicket ticket;
  std::string player;
  try {
    snapshot = SnapshotFromJson(answer.at("room"));
    player = answer.at("playerId").get<std::string>();
    // Takes its copy of the id before the snapshot is moved into the room below.
    ticket = {snapshot.id, answer.at("relay").at("node").get<std::string>(),
              answer.at("relay").at("token").get<std::string>(), answer.at("isHost").get<bool>()};
  } catch (const std::exception&) {
    std::rethrow_exception(RoomFailure(RoomErrorCode::ServiceUnavailable));
  }
  auto room = std::make_shared<HttpRoom>(device, std::move(snapshot), std::move(player), link);
  // Without a connector, or when it rejects the ticket, the transport is null;
  // StartRoomNetworkAsync is still called and has to deal with that.
  std::shared_ptr<net::Transport> transport = link->relay ? link->relay(device, ticket) : nullptr;
  co_return co_await StartRoomNetworkAsync(device, room, transport);
}

RelayConnector HttpRoomService::NodeRelay() {
  return [](engine::Device&, const RelayTicket& t) -> std::shared_ptr<net::Transport> {
    // Splits at the last colon, so a host may contain colons itself: "[::1]:7000" gives "[::1]"
    // and 7000. An empty host is refused.
    auto colon = t.node.rfind(':');
    if (colon == std::string::npos || colon == 0) return nullptr;
    int port = 0;
    for (char c : t.node.substr(colon + 1)) {
      // Checked before each multiplication, so port is at most 65535 * 10 + 9 and cannot overflow
      // however many digits follow.
      if (c < '0' || c > '9' || port > 65535) return nullptr;
      port = port * 10 + (c - '0');
    }
    // Catches what the loop lets through: no digits at all (0) and a last digit that goes too far,
    // as in "70000".
    if (port < 1 || port > 65535) return nullptr;
    RelayLinkConfig c;
    c.address = t.node.substr(0, colon);
    c.port = static_cast<std::uint16_t>(port);
    c.roomId = t.roomId;
    c.token = t.token;
    return std::make_shared<RelayTransport>(std::move(c));
  };
}

engine::Task<std::shared_ptr<Room>> HttpRoomService::CreateAsync(RoomCreateOptions options) {
  return Enter(device_, link_, Call(link_, "POST", "/v1/rooms", ToJson(options).dump()));
}

engine::Task<std::shared_ptr<Room>> HttpRoomService::JoinByCodeAsync(std::string code, RoomJoinOptions options) {
  json body = {{"code", code}, {"options", ToJson(options)}};
  return Enter(device_, link_, Call(link_, "POST", "/v1/rooms/join", body.dump()));
}

engine::Task<std::shared_ptr<Room>> HttpRoomService::MatchOrCreateAsync(QuickMatchOptions match,
                                                                        RoomCreateOptions create) {
  json body = {{"match", ToJson(match)}, {"create", ToJson(create)}};
  // The server searches for the whole time-out before it answers.
  int search = std::isfinite(match.timeoutSeconds) && match.timeoutSeconds > 0
                   ? static_cast<int>(std::ceil(std::min(match.timeoutSeconds, 60.0)))
                   : 0;
  // The search time is added to the normal time-out: 12.3 seconds round up to 13, which makes 23
  // with the default of 10. Searches above 60 count as 60; zero, negative, infinite or NaN values
  // add nothing.
  return Enter(device_, link_, Call(link_, "POST", "/v1/rooms/match", body.dump(), search));
}

namespace {

// All or nothing: one malformed summary fails the whole query instead of shortening the list.
engine::Task<std::vector<RoomSummary>> Summaries(engine::Task<json> call) {
  json answer = co_await call;
  std::vector<RoomSummary> out;
  try {
    for (const auto& s : answer.at("rooms")) out.push_back(SummaryFromJson(s));
  } catch (const std::exception&) {
    std::rethrow_exception(RoomFailure(RoomErrorCode::ServiceUnavailable));
  }
  co_return out;
}

}  // namespace

engine::Task<std::vector<RoomSummary>> HttpRoomService::QueryAsync(std::vector<RoomFilter> filters) {
  json body = {{"filters", ToJson(filters)}};
  return Summaries(Call(link_, "POST", "/v1/rooms/query", body.dump()));
}

}  // namespace hummbox::sessions
