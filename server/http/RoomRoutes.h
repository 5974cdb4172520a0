// RoomRoutes: the room service's HTTP/JSON API, as plain functions of a request (no sockets),
// mounted on Routes. Every call needs a session token ("Authorization: Bearer <token>") and is
// rate-limited per client address.
//
//   POST /v1/rooms                {create options}                   -> grant
//   POST /v1/rooms/join           {"code", "options": {join options}} -> grant
//   POST /v1/rooms/match          {"match": {...}, "create": {...}}  -> grant (waits up to the search time-out,
//                                                                       on the server's timer when it has one)
//   POST /v1/rooms/query          {"filters": [...]}                 -> {"rooms": [summaries]}
//   GET  /v1/rooms/<id>                                              -> {"room": snapshot}
//   POST /v1/rooms/<id>/save      {changes}                          -> {"room": snapshot}
//   POST /v1/rooms/<id>/delete                                       -> {}
//   POST /v1/rooms/<id>/leave                                        -> {}
//
// A grant is {"room": snapshot, "playerId", "isHost", "relay": {"node", "token"}}: the relay of that node
// admits the holder of the token to the room. A refusal is {"error": code, "message": text} with
// the room codes and messages of RoomTypes; a body that does not read is invalid_options.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "server/auth/AuthService.h"
#include "server/auth/RateLimiter.h"
#include "server/http/Routes.h"
#include "server/rooms/RoomService.h"

namespace hummbox::server::http {

class RoomRoutes {
 public:
  RoomRoutes(auth::AuthService& auth, rooms::RoomService& rooms, auth::RateLimitConfig rate);

  // The answer for a room path; none for any other path.
  std::optional<Response> Handle(const Request& request);

 private:
  Response Create(const Request& r, const std::string& player);
  Response Join(const Request& r, const std::string& player);
  Response Match(const Request& r, const std::string& player);
  // Searches again on the server's timer until the match answers.
  void SearchLater(std::shared_ptr<Later> later, const std::string& player, const sessions::QuickMatchOptions& match,
                   const sessions::RoomCreateOptions& create, std::chrono::steady_clock::time_point start);
  Response Query(const Request& r, const std::string& player);
  Response OfRoom(const Request& r, const std::string& player, const std::string& roomId, const std::string& action);

  auth::AuthService& auth_;
  rooms::RoomService& rooms_;
  auth::RateLimiter limiter_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace hummbox::server::http
