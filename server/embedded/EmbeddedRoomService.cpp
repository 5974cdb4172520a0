/*
 * Turns room requests into calls on the backend's room service and brings the granted room onto
 * the network. Creating, joining and matching each produce a grant paired with its player, and all
 * three end in BringUp, which builds the room, is admitted to the relay and starts networking.
 * Matching goes through MatchRun first, which repeats the search until it finds a room or time
 * runs out. The context is shared with the rooms, so they act through the same account and hooks.
 */
#include "server/embedded/EmbeddedRoomService.h"

#include "platform/sessions/RoomFailure.h"
#include "platform/sessions/RoomJson.h"
#include "platform/sessions/RoomNetwork.h"
#include "server/embedded/EmbeddedRelay.h"

namespace hummbox::server::embedded {
namespace {

constexpr double kSearchPollSeconds = 0.1;

// RoomFailure is called in this file with a status and also with a bare error code; this wrapper
// gives EmbeddedCalls one function of a fixed signature.
std::exception_ptr MapRoomFailure(int status, const std::string& code, const std::string& message) {
  return sessions::RoomFailure(status, code, message);
}

// The call's JSON for the log, with any password hidden.
std::string Logged(nlohmann::json body) {
  // The password sits at the top level for a create or join and under "create" for a quick match.
  // The contains check comes first because operator[] would otherwise add an empty "create" to the
  // logged body. The body is a copy, so the options sent to the service keep their password.
  for (auto* j : {&body, body.contains("create") ? &body["create"] : nullptr})
    if (j && j->contains("password")) (*j)["password"] = "***";
  return body.dump();
}

// Runs a service call here and now, with its refusal turned into the client's failure.
template <class F>
auto Direct(F&& work) {
  // Used for searches that bypass EmbeddedCalls and so its failure mapping; without this, callers
  // of a quick match would see raw server exceptions after the first search.
  try {
    return work();
  } catch (const ServiceError& e) {
    std::rethrow_exception(sessions::RoomFailure(e.httpStatus(), e.code(), e.what()));
  } catch (const storage::StorageError&) {
    std::rethrow_exception(sessions::RoomFailure(sessions::RoomErrorCode::ServiceUnavailable));
  }
}

}  // namespace

EmbeddedRoomService::EmbeddedRoomService(engine::Device& device, std::shared_ptr<EmbeddedBackend> backend,
                                         const EmbeddedSignInService& signIn)
    : device_(device),
      context_(std::make_shared<EmbeddedRoomContext>(EmbeddedRoomContext{
          backend, signIn.account(), signIn.credential(), std::make_shared<EmbeddedCalls>(device, MapRoomFailure)})) {}

// Static, with the context held by value, so the coroutine keeps what it needs across its waits
// even if the service object goes away. The device is held by reference and must outlive it.
engine::Task<std::shared_ptr<sessions::Room>> EmbeddedRoomService::BringUp(
    engine::Device& device, std::shared_ptr<const EmbeddedRoomContext> context, engine::Task<Granted> call) {
  // Nothing below runs until the grant is there; a failed call leaves here before a room is built
  // or the relay is asked.
  Granted g = co_await call;
  auto room = std::make_shared<EmbeddedRoom>(device, g.grant.room, g.playerId, context);
  auto link = context->backend->Relay().Admit(device, g.grant.room.id, g.grant.relayToken);
  co_return co_await sessions::StartRoomNetworkAsync(device, room, link);
}

engine::Task<std::shared_ptr<sessions::Room>> EmbeddedRoomService::CreateAsync(sessions::RoomCreateOptions options) {
  auto c = context_;
  return BringUp(device_, c, c->calls->Run<Granted>("CreateRoom", Logged(sessions::ToJson(options)), [c, options] {
    // Read once and returned with the grant, because the shared account may have changed by the
    // time BringUp builds the room.
    std::string player = c->Player();
    return Granted{c->backend->Rooms().Create(player, options), player};
  }));
}

engine::Task<std::shared_ptr<sessions::Room>> EmbeddedRoomService::JoinByCodeAsync(std::string code,
                                                                                   sessions::RoomJoinOptions options) {
  auto c = context_;
  nlohmann::json body = sessions::ToJson(options);
  body["code"] = code;
  return BringUp(device_, c, c->calls->Run<Granted>("JoinRoomByCode", Logged(body), [c, code, options] {
    std::string player = c->Player();
    return Granted{c->backend->Rooms().JoinByCode(player, code, options), player};
  }));
}

engine::Task<std::shared_ptr<sessions::Room>> EmbeddedRoomService::MatchRun(
    engine::Device& device, std::shared_ptr<const EmbeddedRoomContext> context, sessions::QuickMatchOptions match,
    sessions::RoomCreateOptions create, engine::Task<std::optional<Granted>> first) {
  // The clock starts before the first answer is awaited, so a delayed or held first call uses up
  // part of the time-out.
  double start = device.time().RealtimeNow();
  std::optional<Granted> found = co_await first;
  sessions::RoomJoinOptions join{std::nullopt, create.playerProperties};
  // Time is checked before the wait, so the last search can fall just after the time-out: with
  // 0.25 s and prompt answers, searches come at about 0, 0.1, 0.2 and 0.3 s. A time-out of 0
  // leaves just the first search.
  while (!found && device.time().RealtimeNow() - start < match.timeoutSeconds) {
    co_await engine::Delay(kSearchPollSeconds, true);
    // Repeat searches skip the hooks, so a quick match is logged as one "MatchOrCreateRoom" call
    // however long it looks.
    found = Direct([&]() -> std::optional<Granted> {
      std::string player = context->Player();
      if (auto g = context->backend->Rooms().TryMatch(player, match.filters, join)) return Granted{*g, player};
      return std::nullopt;
    });
  }
  if (!found && !match.createIfNotFound)
    std::rethrow_exception(sessions::RoomFailure(sessions::RoomErrorCode::RoomNotFound));
  if (!found)
    found = Direct([&] {
      std::string player = context->Player();
      return Granted{context->backend->Rooms().Create(player, create), player};
    });
  // Wraps the finished grant in a completed task so that a matched or newly made room takes the
  // same path as the other calls.
  co_return co_await BringUp(device, context, engine::Task<Granted>::FromResult(*found));
}

engine::Task<std::shared_ptr<sessions::Room>> EmbeddedRoomService::MatchOrCreateAsync(
    sessions::QuickMatchOptions match, sessions::RoomCreateOptions create) {
  auto c = context_;
  nlohmann::json body = {{"match", sessions::ToJson(match)}, {"create", sessions::ToJson(create)}};
  auto first = c->calls->Run<std::optional<Granted>>("MatchOrCreateRoom", Logged(body), [c, match, create] {
    // Limits are checked before the first search, so bad options fail at once instead of after the
    // whole time-out. The create options are checked just when a room may be made from them.
    const auto& limits = c->backend->Rooms().limits();
    limits.CheckMatch(match);
    if (match.createIfNotFound) limits.CheckCreate(create);
    std::string player = c->Player();
    auto g = c->backend->Rooms().TryMatch(player, match.filters, {std::nullopt, create.playerProperties});
    return g ? std::optional<Granted>(Granted{*g, player}) : std::nullopt;
  });
  return MatchRun(device_, c, std::move(match), std::move(create), std::move(first));
}

engine::Task<std::vector<sessions::RoomSummary>> EmbeddedRoomService::QueryAsync(
    std::vector<sessions::RoomFilter> filters) {
  auto c = context_;
  return c->calls->Run<std::vector<sessions::RoomSummary>>("QueryRooms", sessions::ToJson(filters).dump(),
                                                           [c, filters] {
                                                             c->Player();  // signed-in players only
                                                             return c->backend->Rooms().Query(filters);
                                                           });
}

}  // namespace hummbox::server::embedded
