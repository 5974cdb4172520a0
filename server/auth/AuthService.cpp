#include "server/auth/AuthService.h"

#include <charconv>
#include <chrono>

#include "server/auth/PlayerName.h"
#include "server/common/Crypto.h"

namespace hummbox::server::auth {
namespace {

constexpr std::size_t kPlayerIdHexLength = 32;

ServiceError Unauthorized() {
  return ServiceError(ServiceStatus::Unauthorized, "unauthorized", "The session is not valid. Sign in again.");
}

}  // namespace

bool AuthConfig::Validate(std::string& error) const {
  if (tokenLifetimeSeconds < 60 || tokenLifetimeSeconds > 7 * 24 * 3600)
    error = "the token lifetime must be between 60 s and 7 days";
  else if (tokenKey.size() < 32)
    error = "the token key must be at least 32 bytes";
  else
    return true;
  return false;
}

AuthService::AuthService(storage::Storage& storage, AuthConfig config, std::function<std::int64_t()> nowUnix)
    : storage_(storage), config_(std::move(config)), nowUnix_(std::move(nowUnix)) {}

std::int64_t AuthService::Now() const {
  if (nowUnix_) return nowUnix_();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string AuthService::IssueToken(const std::string& playerId, std::int64_t& expiresIn) const {
  expiresIn = config_.tokenLifetimeSeconds;
  std::string body = playerId + "." + std::to_string(Now() + expiresIn);
  return body + "." + crypto::HmacSha256Hex(config_.tokenKey, body);
}

SignInResult AuthService::SignInAnonymously(const std::optional<std::string>& deviceCredential) {
  SignInResult result;
  if (deviceCredential) {
    if (!crypto::IsLowerHex(*deviceCredential, kCredentialHexLength))
      throw ServiceError(ServiceStatus::BadRequest, "invalid_credential", "Invalid device credential.");
    if (auto row = storage_.FindPlayerByCredential(crypto::Sha256Hex(*deviceCredential))) {
      result.playerId = row->playerId;
      result.name = row->name;
      result.sessionToken = IssueToken(result.playerId, result.expiresIn);
      return result;
    }
  }
  // A new player; random ids and credentials do not collide in practice, but a clash is retried.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string credential = crypto::RandomHex(kCredentialHexLength / 2);
    std::string playerId = crypto::RandomHex(kPlayerIdHexLength / 2);
    if (storage_.AddPlayer(playerId, crypto::Sha256Hex(credential), Now())) {
      result.playerId = playerId;
      result.deviceCredential = credential;
      result.sessionToken = IssueToken(playerId, result.expiresIn);
      return result;
    }
  }
  throw ServiceError(ServiceStatus::Unavailable, "unavailable", "Could not create a player. Try again.");
}

std::optional<std::string> AuthService::VerifyToken(const std::string& token) const {
  // <32 hex>.<digits>.<64 hex>
  auto dot1 = token.find('.');
  auto dot2 = dot1 == std::string::npos ? std::string::npos : token.find('.', dot1 + 1);
  if (dot2 == std::string::npos || token.size() > 160) return std::nullopt;
  std::string_view id(token.data(), dot1);
  std::string_view expiry(token.data() + dot1 + 1, dot2 - dot1 - 1);
  std::string_view mac(token.data() + dot2 + 1, token.size() - dot2 - 1);
  if (!crypto::IsLowerHex(id, kPlayerIdHexLength) || !crypto::IsLowerHex(mac, 64) || expiry.empty() ||
      expiry.size() > 12)
    return std::nullopt;
  std::int64_t until = 0;
  auto [end, ec] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), until);
  if (ec != std::errc() || end != expiry.data() + expiry.size()) return std::nullopt;
  std::string expected = crypto::HmacSha256Hex(config_.tokenKey, token.substr(0, dot2));
  if (!crypto::ConstantTimeEquals(expected, mac)) return std::nullopt;
  if (until <= Now()) return std::nullopt;
  return std::string(id);
}

std::string AuthService::RequirePlayer(const std::string& sessionToken) const {
  auto id = VerifyToken(sessionToken);
  if (!id) throw Unauthorized();
  return *id;
}

SignInResult AuthService::Refresh(const std::string& sessionToken) {
  SignInResult result;
  result.playerId = RequirePlayer(sessionToken);
  auto row = storage_.FindPlayer(result.playerId);
  if (!row) throw Unauthorized();
  result.name = row->name;
  result.sessionToken = IssueToken(result.playerId, result.expiresIn);
  return result;
}

std::string AuthService::SetName(const std::string& playerId, const std::string& name) {
  auto clean = CleanPlayerName(name);
  if (!clean) throw ServiceError(ServiceStatus::BadRequest, "invalid_name", "Invalid player name.");
  if (!storage_.SetPlayerName(playerId, *clean)) throw Unauthorized();
  return *clean;
}

}  // namespace hummbox::server::auth
