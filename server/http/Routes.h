// Routes: the backend's HTTP/JSON API as plain functions of a request — parse, check, call a
// service, answer — with no sockets, so the server, the tests and the fuzzer run the same code.
//
//   GET  /v1/status                                   -> {"service":"hummbox","api":1}
//   POST /v1/auth/anonymous  {"deviceCredential"?}    -> {"playerId","sessionToken","expiresIn",
//                                                         "deviceCredential"? (new only),"name"?}
//   POST /v1/auth/refresh    (token)                  -> same, without deviceCredential
//   PUT  /v1/players/me/name (token) {"name"}         -> {"name"}
//   POST /v1/records/load    (token) {"keys":[...]}   -> {"records":{key: JSON text}}
//   POST /v1/records/save    (token) {"records":{key: JSON text}}  -> {"saved":n}
//
//   GET  /sounds/<path>                               -> a file of the web folder, when one is served
//   GET  /generate_204                                -> 204, no body: the game's connectivity probe
//
// The token travels as "Authorization: Bearer <token>". Records travel as JSON texts inside
// strings, so the server keeps exactly the text the client wrote. A refusal is
// {"error": code, "message": text} with a 4xx status and changes nothing; a storage failure is
// 503. Sign-in is rate-limited per client address.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "server/auth/AuthService.h"
#include "server/auth/RateLimiter.h"
#include "server/records/RecordService.h"
#include "server/webfolder/WebFolder.h"

namespace hummbox::server::http {

struct Response {
  int status = 200;
  std::string body;  // JSON, unless the content type says otherwise
  std::string contentType = "application/json";
  bool later = false;  // no answer yet: the route answers through Request::later

  static Response Later() { return {0, "", "", true}; }
  // A refusal as every answer of this API puts it: {"error": code, "message": text}.
  static Response Error(int status, const std::string& code, const std::string& message);
};

// What a server that lets a route answer later gives it (a quick match waits on a timer, not on
// a thread): a route that keeps it returns Response::Later() and answers through it once.
struct Later {
  // Runs `then` on the server after `seconds`; never when the server stops first.
  std::function<void(double seconds, std::function<void()> then)> after;
  std::function<void(Response)> answer;
};

struct Request {
  std::string method;
  std::string path;
  std::string authorization;  // the Authorization header, if any
  std::string body;
  std::string clientAddress;
  std::shared_ptr<Later> later;  // none: every route answers at once
};

class Routes {
 public:
  Routes(auth::AuthService& auth, records::RecordService& records, auth::RateLimitConfig signInRate);

  Response Handle(const Request& request);
  // Serves `folder` under /sounds/ (kept, not copied; it outlives the routes).
  void ServeWebFolder(const webfolder::WebFolder* folder) { webFolder_ = folder; }
  // Answers with 503 from here on (the server is shutting down).
  void SetDraining() { draining_ = true; }
  // Asks `more` (another service's routes) first; it answers none for a path it does not serve.
  using MoreRoutes = std::function<std::optional<Response>(const Request&)>;
  void Mount(MoreRoutes more) { more_.push_back(std::move(more)); }

 private:
  Response Status(const Request& r);
  Response Probe(const Request& r);
  Response SignIn(const Request& r);
  Response Refresh(const Request& r);
  Response SetName(const Request& r);
  Response LoadRecords(const Request& r);
  Response SaveRecords(const Request& r);
  std::string PlayerOf(const Request& r) const;
  Response WebFile(const Request& r) const;

  auth::AuthService& auth_;
  records::RecordService& records_;
  auth::RateLimiter signInLimiter_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  bool draining_ = false;
  std::vector<MoreRoutes> more_;
  const webfolder::WebFolder* webFolder_ = nullptr;
};

}  // namespace hummbox::server::http
