// Request bodies from anyone, through the API's routes over an in-memory store. The first byte
// picks the route and whether the request carries a valid token; the rest is the body. Every
// answer must be a JSON object with a status the API uses, and a refused save stores nothing.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "server/http/Routes.h"
#include "server/storage/sqlite/SqliteStorage.h"

using namespace hummbox::server;

namespace {

struct World {
  storage::SqliteStorage storage{":memory:"};
  auth::AuthService auth{storage, [] {
                           auth::AuthConfig c;
                           c.tokenKey = std::string(32, 'f');
                           return c;
                         }()};
  // No save rate: a fuzzer saves thousands of times a second, and every save should reach the checks.
  records::RecordService records{storage, records::RecordLimits{.savesPerMinute = 0}};
  http::Routes routes{auth, records, auth::RateLimitConfig{.perMinute = 0}};
  std::string token = auth.SignInAnonymously(std::nullopt).sessionToken;
  std::string player = *auth.VerifyToken(token);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size == 0) return 0;
  static const char* const routes[][2] = {{"POST", "/v1/auth/anonymous"}, {"POST", "/v1/auth/refresh"},
                                          {"PUT", "/v1/players/me/name"}, {"POST", "/v1/records/load"},
                                          {"POST", "/v1/records/save"},   {"GET", "/v1/status"}};
  const auto& route = routes[data[0] % 6];
  bool withToken = data[0] & 0x80;
  http::Request request{route[0], route[1], withToken ? "Bearer " + world.token : "",
                        std::string(reinterpret_cast<const char*>(data + 1), size - 1), "127.0.0.1"};
  http::Response answer = world.routes.Handle(request);
  auto body = nlohmann::json::parse(answer.body, nullptr, false);
  if (!body.is_object()) std::abort();
  if (answer.status != 200 && answer.status != 400 && answer.status != 401 && answer.status != 413) std::abort();
  if (!withToken && route[1] == std::string("/v1/records/save") && answer.status == 200) std::abort();
  return 0;
}
