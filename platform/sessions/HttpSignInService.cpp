/*
 * Signs the device in to the server as an anonymous player, keeps its session token fresh and sets
 * the player's name, with each request going through Send. InitializeServicesAsync comes first,
 * then SignInAnonymouslyAsync, then name changes; a sign-in or name change out of turn fails in
 * its returned task. The coroutines are static and take the Account by shared_ptr, so a request
 * under way keeps its state alive after the service object is gone. Accept alone takes over a
 * player id and token, for sign-in and refresh alike.
 */
#include "platform/sessions/HttpSignInService.h"

#include "platform/sessions/SessionServiceException.h"
#include "platform/sessions/SignInFailure.h"

namespace hummbox::sessions {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

SessionServiceException BadAnswer() {
  return SessionServiceException("invalid_answer", "The sign-in service sent an answer that makes no sense.");
}

}  // namespace

// The constructor does not call this, so whoever builds the service checks the config first. Both
// bounds are inclusive: 1 and 300 pass, 0 and 301 do not.
bool HttpServicesConfig::Validate(std::string& error) const {
  if (!http::HttpClient::IsAllowedUrl(baseUrl, error)) return false;
  if (timeoutSeconds < 1 || timeoutSeconds > 300) {
    error = "the request time-out must be 1 to 300 s";
    return false;
  }
  return true;
}

HttpSignInService::HttpSignInService(engine::Device& device, std::shared_ptr<http::HttpClient> http,
                                     HttpServicesConfig config)
    : account_(std::make_shared<Account>(
          Account{std::move(http), config, DeviceCredential(device.app().persistentDataPath(),
                                                        config.credentialName.empty() ? config.baseUrl : config.credentialName)})) {
  while (!account_->config.baseUrl.empty() && account_->config.baseUrl.back() == '/')
    account_->config.baseUrl.pop_back();
}

// A bad HTTP status does not throw here: callers judge answer.status themselves, where 0 means
// that the server was not reached.
engine::Task<HttpSignInService::Answer> HttpSignInService::Send(std::shared_ptr<Account> a, std::string method,
                                                                std::string path, std::string body, bool withToken) {
  http::HttpRequest request;
  request.method = std::move(method);
  request.url = a->config.baseUrl + path;
  request.timeoutSeconds = a->config.timeoutSeconds;
  request.body = std::move(body);
  request.headers = {{"Content-Type", "application/json"}};
  if (withToken) request.headers.push_back({"Authorization", "Bearer " + a->token});
  http::HttpResponse response = co_await a->http->SendAsync(std::move(request));
  Answer answer;
  answer.status = response.status;
  // With exceptions off, a body that is not JSON becomes a discarded value. That is no object, so
  // code and message stay empty and the callers' own checks turn it down.
  answer.body = json::parse(response.body, nullptr, false);
  if (answer.body.is_object()) {
    if (answer.body.contains("error") && answer.body["error"].is_string()) answer.code = answer.body["error"];
    if (answer.body.contains("message") && answer.body["message"].is_string())
      answer.message = answer.body["message"].get<std::string>().substr(0, 200);
  }
  co_return answer;
}

engine::Task<void> HttpSignInService::InitializeServicesAsync() {
  return InitializeOnce(account_, initializing_, [a = account_] { return Initialize(a); });
}

// The services are up when the server answers its status as a hummbox server.
engine::Task<void> HttpSignInService::Initialize(std::shared_ptr<Account> a) {
  Answer answer = co_await Send(a, "GET", "/v1/status", "", false);
  // The is_object() test has to precede value(), which throws on anything but an object.
  if (answer.status != 200 || !answer.body.is_object() || answer.body.value("service", "") != "hummbox")
    throw SessionServiceException("services", answer.status == 0 ? "Could not reach the online services."
                                                                 : "The online services are not available.");
}

// Everything is checked before the first write, so a refused answer leaves the account's old
// player, token and renewal time as they were.
bool HttpSignInService::Accept(Account& a, const json& body) {
  if (!body.is_object() || !body.contains("playerId") || !body["playerId"].is_string() ||
      !body.contains("sessionToken") || !body["sessionToken"].is_string() || !body.contains("expiresIn") ||
      !body["expiresIn"].is_number_integer())
    return false;
  std::int64_t expiresIn = body["expiresIn"].get<std::int64_t>();
  if (expiresIn < 1) return false;
  a.playerId = body["playerId"].get<std::string>();
  a.token = body["sessionToken"].get<std::string>();
  // An answer without a name clears the one held before.
  a.name =
      body.contains("name") && body["name"].is_string() ? std::optional(body["name"].get<std::string>()) : std::nullopt;
  // Renewed when four fifths of its life are gone.
  a.renewAt = Clock::now() + std::chrono::seconds(expiresIn * 4 / 5);
  // Integer arithmetic rounds down: 3600 s gives renewal after 2880 s, and 1 s gives 0, so the
  // next FreshToken renews at once.
  return true;
}

engine::Task<void> HttpSignInService::SignInAnonymouslyAsync() {
  if (account_->state != ServicesState::Initialized)
    return engine::Task<void>::FromException(std::make_exception_ptr(
        SessionServiceException("services", "Initialize the online services before signing in.")));
  return SignIn(account_);
}

// With no stored credential the request is an empty object. A credential in the answer is stored
// before Accept runs, so a failed write leaves the account without the new session instead of
// signed in as a player the next run could not find again.
engine::Task<void> HttpSignInService::SignIn(std::shared_ptr<Account> a) {
  json request = json::object();
  if (auto credential = a->credential.Load()) request["deviceCredential"] = *credential;
  Answer answer = co_await Send(a, "POST", "/v1/auth/anonymous", request.dump(), false);
  if (answer.status != 200) std::rethrow_exception(SignInFailure(answer.status, answer.code, answer.message));
  // contains() is false for a body that is no object, so such an answer falls through to Accept,
  // which refuses it.
  if (answer.body.contains("deviceCredential")) {
    if (!answer.body["deviceCredential"].is_string()) throw BadAnswer();
    std::string error;
    if (!a->credential.Store(answer.body["deviceCredential"].get<std::string>(), error))
      throw SessionServiceException("storage", "Could not keep this device's sign-in on disk.");
  }
  if (!Accept(*a, answer.body)) throw BadAnswer();
}

// Reports failure as a status with an empty token, not as an exception, for the cases handled
// here: 401 when nobody is signed in, 0 when the server is out of reach. `renew` skips the cached
// token even if its renewal time has not come.
engine::Task<cloud::SessionToken> HttpSignInService::FreshToken(std::shared_ptr<Account> a, bool renew) {
  if (!a->playerId) co_return cloud::SessionToken{401, ""};
  if (!renew && Clock::now() < a->renewAt) co_return cloud::SessionToken{200, a->token};
  Answer answer = co_await Send(a, "POST", "/v1/auth/refresh", "", true);
  if (answer.status == 200 && Accept(*a, answer.body)) co_return cloud::SessionToken{200, a->token};
  // Only a 401 leads on to a new sign-in. A 200 whose body Accept refused becomes 502, so that no
  // caller takes the empty token for a good one.
  if (answer.status != 401) co_return cloud::SessionToken{answer.status == 200 ? 502 : answer.status, ""};
  // The token ran out: the device credential signs the same player in again.
  try {
    co_await SignIn(a);
  } catch (const SessionServiceException& e) {
    co_return cloud::SessionToken{e.Code() == "network" ? 0 : 401, ""};
  }
  co_return cloud::SessionToken{200, a->token};
}

cloud::TokenSource HttpSignInService::TokenSource() const {
  // The closure shares the account, not this object, so it sees later sign-ins and stays usable
  // after the service is destroyed.
  return [a = account_](bool renew) { return FreshToken(a, renew); };
}

engine::Task<std::string> HttpSignInService::UpdatePlayerNameAsync(std::string name) {
  if (!IsSignedIn())
    return engine::Task<std::string>::FromException(
        std::make_exception_ptr(SessionServiceException("unauthorized", "Sign in before setting the player name.")));
  return SetName(account_, std::move(name));
}

engine::Task<std::string> HttpSignInService::SetName(std::shared_ptr<Account> a, std::string name) {
  std::string body;
  try {
    // dump() throws on a name that is not valid UTF-8, which is why serializing sits inside the
    // try.
    body = json{{"name", name}}.dump();
  } catch (const json::exception&) {
    throw SessionServiceException("invalid_name", "Invalid player name.");
  }
  Answer answer;
  // A token the server refuses (the device slept past its expiry) is renewed once; setting a
  // name twice is harmless.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The first round may use the cached token; the second forces a renewal. A second 401 ends the
    // loop and is reported below like other failures.
    cloud::SessionToken session = co_await FreshToken(a, attempt > 0);
    if (session.status != 200) std::rethrow_exception(SignInFailure(session.status, "", ""));
    answer = co_await Send(a, "PUT", "/v1/players/me/name", body, true);
    if (answer.status != 401) break;
  }
  if (answer.status != 200) std::rethrow_exception(SignInFailure(answer.status, answer.code, answer.message));
  if (!answer.body.is_object() || !answer.body.contains("name") || !answer.body["name"].is_string()) throw BadAnswer();
  // The server's spelling of the name is kept and returned, which may differ from the one asked
  // for.
  a->name = answer.body["name"].get<std::string>();
  co_return *a->name;
}

}  // namespace hummbox::sessions
