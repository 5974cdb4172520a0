/*
 * Answers a request by running it past a fixed order of stops: the shutdown flag, the mounted
 * routes, the web folder, then a table of method, path and handler. Handlers that need a player
 * get it from the session token first, then read the body, then call the service. They refuse by
 * throwing ServiceError, which Handle turns into an error answer, so a handler only has to build
 * its success.
 */
#include "server/http/Routes.h"

#include <nlohmann/json.hpp>

#include "server/records/JsonCheck.h"

namespace hummbox::server::http {
namespace {

using nlohmann::json;

// The deepest body a handler reads has two levels, as in {"records":{"a":"[[1]]"}}: brackets
// inside a string are not counted.
constexpr int kEnvelopeDepth = 4;
constexpr const char* kWebFolderPrefix = "/sounds/";

std::string Dump(const json& j) {
  // Bad UTF-8 is replaced in the output; with the default handler dump would throw and the answer
  // would be lost.
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

ServiceError BadBody(const std::string& message) {
  return ServiceError(ServiceStatus::BadRequest, "invalid_request", message);
}

// The body as a JSON object (an empty body is an empty object).
json ObjectBody(const Request& r) {
  // An anonymous sign-in can so come without a body; handlers that need a field then find it
  // missing and refuse.
  if (r.body.empty()) return json::object();
  if (!records::IsJsonWithin(r.body, kEnvelopeDepth)) throw BadBody("The request body is not JSON.");
  json body = json::parse(r.body, nullptr, false);
  if (!body.is_object()) throw BadBody("The request body must be a JSON object.");
  return body;
}

json SignInAnswer(const auth::SignInResult& s) {
  json out = {{"playerId", s.playerId}, {"sessionToken", s.sessionToken}, {"expiresIn", s.expiresIn}};
  if (s.deviceCredential) out["deviceCredential"] = *s.deviceCredential;
  out["name"] = s.name ? json(*s.name) : json(nullptr);
  return out;
}

}  // namespace

// auth and records are held by reference, so both must outlive the routes.
Routes::Routes(auth::AuthService& auth, records::RecordService& records, auth::RateLimitConfig signInRate)
    : auth_(auth), records_(records), signInLimiter_(signInRate) {}

Response Routes::Handle(const Request& r) {
  if (draining_) return Response::Error(503, "unavailable", "The server is shutting down.");
  // The first answer wins, so a mounted route is asked before the table and can take over one of
  // its paths. It has to answer for its own failures: the try below covers only the table's
  // handlers.
  for (auto& more : more_)
    if (auto answer = more(r)) return *answer;
  using Handler = Response (Routes::*)(const Request&);
  struct Route {
    const char* method;
    const char* path;
    Handler handler;
  };
  static const Route routes[] = {
      {"GET", "/v1/status", &Routes::Status},
      {"GET", "/generate_204", &Routes::Probe},
      {"POST", "/v1/auth/anonymous", &Routes::SignIn},
      {"POST", "/v1/auth/refresh", &Routes::Refresh},
      {"PUT", "/v1/players/me/name", &Routes::SetName},
      {"POST", "/v1/records/load", &Routes::LoadRecords},
      {"POST", "/v1/records/save", &Routes::SaveRecords},
  };
  if (webFolder_ && r.path.rfind(kWebFolderPrefix, 0) == 0) return WebFile(r);
  // Tells 405 from 404: GET /v1/auth/refresh matches a path but no method and ends as 405, while
  // /v1/other ends as 404.
  bool pathKnown = false;
  for (const auto& route : routes) {
    if (r.path != route.path) continue;
    pathKnown = true;
    if (r.method != route.method) continue;
    try {
      return (this->*route.handler)(r);
    } catch (const ServiceError& e) {
      return Response::Error(e.httpStatus(), e.code(), e.what());
    } catch (const storage::StorageError&) {
      // Storage and unexpected failures get a fixed text, so their details do not reach the
      // client; a ServiceError's own message does.
      return Response::Error(503, "unavailable", "The storage is unavailable. Try again later.");
    } catch (const std::exception&) {
      return Response::Error(500, "server", "The server failed.");
    }
  }
  if (pathKnown) return Response::Error(405, "method_not_allowed", "Method not allowed.");
  return Response::Error(404, "not_found", "No such API.");
}

Response Routes::WebFile(const Request& r) const {
  if (r.method != "GET" && r.method != "HEAD") return Response::Error(405, "method_not_allowed", "Method not allowed.");
  // The folder gets the path below the prefix: /sounds/a/b.ogg is asked for as a/b.ogg.
  webfolder::WebFile file = webFolder_->Get(r.path.substr(std::string(kWebFolderPrefix).size()));
  switch (file.outcome) {
    case webfolder::WebFile::Outcome::Found:
      return {200, std::move(file.bytes), std::move(file.contentType)};
    case webfolder::WebFile::Outcome::Refused:
      return Response::Error(400, "invalid_request", "Bad file path.");
    case webfolder::WebFile::Outcome::TooLarge:
      return Response::Error(500, "server", "The file is too large to serve.");
    case webfolder::WebFile::Outcome::NotFound:
      break;
  }
  return Response::Error(404, "not_found", "No such file.");
}

std::string Routes::PlayerOf(const Request& r) const {
  static const std::string prefix = "Bearer ";
  // A header shorter than the prefix, or an empty one, compares unequal and is refused, so the
  // substr below starts within the string.
  if (r.authorization.compare(0, prefix.size(), prefix) != 0)
    throw ServiceError(ServiceStatus::Unauthorized, "unauthorized", "Sign in first.");
  return auth_.RequirePlayer(r.authorization.substr(prefix.size()));
}

Response Routes::Status(const Request&) {
  return {200, Dump(json{{"service", "hummbox"}, {"api", 1}})};
}

// Needs no token: a device asks it before it has signed in, only to learn it can reach us.
Response Routes::Probe(const Request&) {
  return {204, "", "text/plain"};
}

Response Routes::SignIn(const Request& r) {
  // Asked before the body is read, so malformed sign-ins use up the allowance too.
  if (!signInLimiter_.Allow(r.clientAddress,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count()))
    throw ServiceError(ServiceStatus::TooManyRequests, "rate_limited", "Too many sign-ins. Try again in a minute.");
  json body = ObjectBody(r);
  std::optional<std::string> credential;
  if (auto it = body.find("deviceCredential"); it != body.end() && !it->is_null()) {
    if (!it->is_string()) throw BadBody("deviceCredential must be a string.");
    credential = it->get<std::string>();
  }
  return {200, Dump(SignInAnswer(auth_.SignInAnonymously(credential)))};
}

Response Routes::Refresh(const Request& r) {
  // Called for its checks: it throws unless the header starts with the seven characters that the
  // substr below cuts off.
  PlayerOf(r);
  return {200, Dump(SignInAnswer(auth_.Refresh(r.authorization.substr(7))))};
}

Response Routes::SetName(const Request& r) {
  std::string player = PlayerOf(r);
  json body = ObjectBody(r);
  auto it = body.find("name");
  if (it == body.end() || !it->is_string()) throw BadBody("name must be a string.");
  return {200, Dump(json{{"name", auth_.SetName(player, it->get<std::string>())}})};
}

Response Routes::LoadRecords(const Request& r) {
  std::string player = PlayerOf(r);
  json body = ObjectBody(r);
  auto it = body.find("keys");
  if (it == body.end() || !it->is_array()) throw BadBody("keys must be an array of strings.");
  // Checked here as well as in Load, so a list that is too long is refused before its keys are
  // copied.
  records_.CheckCount(it->size());
  std::vector<std::string> keys;
  for (const auto& k : *it) {
    if (!k.is_string()) throw BadBody("keys must be an array of strings.");
    keys.push_back(k.get<std::string>());
  }
  json out = json::object();
  for (auto& [key, text] : records_.Load(player, keys)) out[key] = std::move(text);
  return {200, Dump(json{{"records", std::move(out)}})};
}

Response Routes::SaveRecords(const Request& r) {
  std::string player = PlayerOf(r);
  json body = ObjectBody(r);
  auto it = body.find("records");
  if (it == body.end() || !it->is_object()) throw BadBody("records must be an object of JSON texts.");
  std::map<std::string, std::string> texts;
  for (auto& [key, value] : it->items()) {
    if (!value.is_string()) throw BadBody("records must be an object of JSON texts.");
    texts[key] = value.get<std::string>();
  }
  records_.Save(player, texts);
  // The parser has already merged a key that came twice, so this counts distinct keys.
  return {200, Dump(json{{"saved", texts.size()}})};
}

Response Response::Error(int status, const std::string& code, const std::string& message) {
  return {status, Dump(json{{"error", code}, {"message", message}})};
}

}  // namespace hummbox::server::http
