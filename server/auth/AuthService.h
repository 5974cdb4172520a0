// AuthService: anonymous sign-in with a device credential, short-lived session tokens and the
// player's display name. Knows nothing of HTTP: the routes and the in-process clients call it.
//
// A device signs in with the credential it was given the first time (or none, the first time);
// the server keeps only the credential's SHA-256, so a copy of the database signs nobody in.
// A session token is "<player id>.<expiry unix seconds>.<session end unix seconds>.<HMAC-SHA-256
// of the rest under the token key>": any node that holds the key checks it without a database
// read, and nothing about tokens is stored. A refresh hands out a new token of the same session
// while a whole token's life still fits before the session's end, and refuses after that, so a
// stolen token dies with its session; signing in with the device credential starts a new one.
// An unknown (well-formed) credential gets a new player and a new credential.
//
// Needs: server/storage, server/common (crypto, ServiceError).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "server/common/ServiceError.h"
#include "server/storage/Storage.h"

namespace hummbox::server::auth {

struct AuthConfig {
  std::int64_t tokenLifetimeSeconds = 3600;     // how long a session token is good for
  std::int64_t sessionLifetimeSeconds = 86400;  // how long refreshes may carry one sign-in on
  std::string tokenKey;                         // the HMAC key of session tokens, at least 32 bytes
  bool Validate(std::string& error) const;
};

struct SignInResult {
  std::string playerId;
  std::string sessionToken;
  std::int64_t expiresIn = 0;                   // seconds
  std::optional<std::string> deviceCredential;  // set only when a new credential was issued
  std::optional<std::string> name;              // the stored display name, if any
};

class AuthService {
 public:
  // `nowUnix` gives the time in Unix seconds (a test may step it).
  AuthService(storage::Storage& storage, AuthConfig config, std::function<std::int64_t()> nowUnix = {});

  // Throws ServiceError (400 for a malformed credential) or storage::StorageError.
  SignInResult SignInAnonymously(const std::optional<std::string>& deviceCredential);
  // A new token for the player of a valid one; 401 when it is not valid.
  SignInResult Refresh(const std::string& sessionToken);
  // The player a token names, or none when it is malformed, forged or expired.
  std::optional<std::string> VerifyToken(const std::string& sessionToken) const;
  // The player of a valid token, or 401.
  std::string RequirePlayer(const std::string& sessionToken) const;
  // Stores the cleaned name and returns it; 400 "Invalid player name." when the rule refuses it.
  std::string SetName(const std::string& playerId, const std::string& name);

  static constexpr std::size_t kCredentialHexLength = 64;

 private:
  struct Claims {
    std::string playerId;
    std::int64_t sessionEnd = 0;
  };
  // What a valid, unexpired token says; none for any other.
  std::optional<Claims> Read(const std::string& sessionToken) const;
  std::string IssueToken(const std::string& playerId, std::int64_t sessionEnd, std::int64_t& expiresIn) const;
  std::int64_t Now() const;

  storage::Storage& storage_;
  AuthConfig config_;
  std::function<std::int64_t()> nowUnix_;
};

}  // namespace hummbox::server::auth
