/*
 * Turns a device credential into a player and a signed token, and later turns that token back into
 * the player. IssueToken and Read are the two halves of one format and must change together.
 * Sign-in fixes the end of the session, and Refresh carries that end over unchanged. Verification
 * needs just the key and the clock, while sign-in, refresh and naming also go to storage.
 */
#include "server/auth/AuthService.h"

#include <charconv>
#include <chrono>

#include "server/auth/PlayerName.h"
#include "server/common/Crypto.h"

namespace hummbox::server::auth {
namespace {

constexpr std::size_t kPlayerIdHexLength = 32;

// One answer for every refused token, so the caller cannot tell a malformed one from an expired
// one.
ServiceError Unauthorized() {
  return ServiceError(ServiceStatus::Unauthorized, "unauthorized", "The session is not valid. Sign in again.");
}

}  // namespace

// Reports the first rule broken and leaves `error` untouched on success.
bool AuthConfig::Validate(std::string& error) const {
  if (tokenLifetimeSeconds < 60 || tokenLifetimeSeconds > 7 * 24 * 3600)
    error = "the token lifetime must be between 60 s and 7 days";
  else if (sessionLifetimeSeconds < tokenLifetimeSeconds || sessionLifetimeSeconds > 365 * 24 * 3600)
    error = "the session lifetime must be at least the token lifetime and at most 365 days";
  else if (tokenKey.size() < 32)
    error = "the token key must be at least 32 bytes";
  else
    return true;
  return false;
}

// Storage is held by reference and must outlive the service. An empty `nowUnix` means the system
// clock.
AuthService::AuthService(storage::Storage& storage, AuthConfig config, std::function<std::int64_t()> nowUnix)
    : storage_(storage), config_(std::move(config)), nowUnix_(std::move(nowUnix)) {}

std::int64_t AuthService::Now() const {
  if (nowUnix_) return nowUnix_();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The HMAC covers the three fields before the last dot. With the default lifetimes, a sign-in at
// 1000 writes expiry 4600 and session end 87400, while `expiresIn` returns the plain 3600.
std::string AuthService::IssueToken(const std::string& playerId, std::int64_t sessionEnd,
                                    std::int64_t& expiresIn) const {
  expiresIn = config_.tokenLifetimeSeconds;
  std::string body = playerId + "." + std::to_string(Now() + expiresIn) + "." + std::to_string(sessionEnd);
  return body + "." + crypto::HmacSha256Hex(config_.tokenKey, body);
}

SignInResult AuthService::SignInAnonymously(const std::optional<std::string>& deviceCredential) {
  SignInResult result;
  if (deviceCredential) {
    if (!crypto::IsLowerHex(*deviceCredential, kCredentialHexLength))
      throw ServiceError(ServiceStatus::BadRequest, "invalid_credential", "Invalid device credential.");
    // A known device gets no credential back and keeps its own. An unknown one falls through to
    // the loop, where a fresh credential is drawn instead of adopting the one sent.
    if (auto row = storage_.FindPlayerByCredential(crypto::Sha256Hex(*deviceCredential))) {
      result.playerId = row->playerId;
      result.name = row->name;
      result.sessionToken = IssueToken(result.playerId, Now() + config_.sessionLifetimeSeconds, result.expiresIn);
      return result;
    }
  }
  // A new player; random ids and credentials do not collide in practice, but a clash is retried.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::string credential = crypto::RandomHex(kCredentialHexLength / 2);
    std::string playerId = crypto::RandomHex(kPlayerIdHexLength / 2);
    // Storage receives just the hash, so this result is the one chance to hand the credential out.
    // A false return counts as a clash, and both values are drawn again.
    if (storage_.AddPlayer(playerId, crypto::Sha256Hex(credential), Now())) {
      result.playerId = playerId;
      result.deviceCredential = credential;
      result.sessionToken = IssueToken(playerId, Now() + config_.sessionLifetimeSeconds, result.expiresIn);
      return result;
    }
  }
  throw ServiceError(ServiceStatus::Unavailable, "unavailable", "Could not create a player. Try again.");
}

namespace {

// Seconds of a token's field: 1 to 12 digits.
bool ReadSeconds(std::string_view text, std::int64_t& out) {
  // Twelve characters cannot overflow 64 bits, and the end check below refuses trailing text such
  // as "12x".
  if (text.empty() || text.size() > 12) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<AuthService::Claims> AuthService::Read(const std::string& token) const {
  // <32 hex>.<digits>.<digits>.<64 hex>
  if (token.size() > 180) return std::nullopt;
  std::size_t dots[3];
  std::size_t from = 0;
  // Finds the first three dots; a fourth would fall into the last field and fail its hex check.
  for (auto& dot : dots) {
    dot = token.find('.', from);
    if (dot == std::string::npos) return std::nullopt;
    from = dot + 1;
  }
  std::string_view view(token);
  std::string_view id = view.substr(0, dots[0]);
  std::string_view mac = view.substr(dots[2] + 1);
  std::int64_t until = 0, sessionEnd = 0;
  if (!crypto::IsLowerHex(id, kPlayerIdHexLength) || !crypto::IsLowerHex(mac, 64) ||
      !ReadSeconds(view.substr(dots[0] + 1, dots[1] - dots[0] - 1), until) ||
      !ReadSeconds(view.substr(dots[1] + 1, dots[2] - dots[1] - 1), sessionEnd))
    return std::nullopt;
  // Hashes the same text IssueToken signed, everything before the third dot.
  std::string expected = crypto::HmacSha256Hex(config_.tokenKey, token.substr(0, dots[2]));
  // Compared in constant time, so the duration does not show how many digits matched.
  if (!crypto::ConstantTimeEquals(expected, mac)) return std::nullopt;
  // The expiry second itself is already too late: a token until 4600 works at 4599 and not at
  // 4600.
  if (until <= Now()) return std::nullopt;
  return Claims{std::string(id), sessionEnd};
}

std::optional<std::string> AuthService::VerifyToken(const std::string& token) const {
  auto claims = Read(token);
  if (!claims) return std::nullopt;
  return claims->playerId;
}

std::string AuthService::RequirePlayer(const std::string& sessionToken) const {
  auto id = VerifyToken(sessionToken);
  if (!id) throw Unauthorized();
  return *id;
}

SignInResult AuthService::Refresh(const std::string& sessionToken) {
  // With the default lifetimes, a session begun at 0 ends at 86400, so refreshes work up to 82800
  // and are refused from 82801, even if the token in hand has not expired.
  auto claims = Read(sessionToken);
  // A session ends: past its end no token of it may live.
  if (!claims || Now() + config_.tokenLifetimeSeconds > claims->sessionEnd) throw Unauthorized();
  SignInResult result;
  result.playerId = claims->playerId;
  // Read does not ask storage, so this is where a token whose player no longer has a row is turned
  // away.
  auto row = storage_.FindPlayer(result.playerId);
  if (!row) throw Unauthorized();
  result.name = row->name;
  result.sessionToken = IssueToken(result.playerId, claims->sessionEnd, result.expiresIn);
  return result;
}

// Takes the player id as given; RequirePlayer is what derives one from a token. The cleaned name
// is returned so that the caller can show what was stored.
std::string AuthService::SetName(const std::string& playerId, const std::string& name) {
  auto clean = CleanPlayerName(name);
  if (!clean) throw ServiceError(ServiceStatus::BadRequest, "invalid_name", "Invalid player name.");
  if (!storage_.SetPlayerName(playerId, *clean)) throw Unauthorized();
  return *clean;
}

}  // namespace hummbox::server::auth
