/*
 * Runs AuthService over an in-memory database and a clock the tests move by hand, so token
 * lifetimes pass without waiting. A sign-in without a credential yields a new player, a session
 * token and a credential; the credential brings the same player back later, while the token stands
 * for the player until it expires. Refused calls throw ServiceError, but VerifyToken answers with
 * an empty result.
 */
#include <gtest/gtest.h>

#include "server/auth/AuthService.h"
#include "server/common/Crypto.h"
#include "server/storage/sqlite/SqliteStorage.h"

using namespace hummbox::server;

namespace {

class AuthServiceTest : public ::testing::Test {
 protected:
  // The lambda reads now when the service asks for the time, so a test moves time by adding to it.
  // storage and now are declared before auth, so they exist first and outlive it.
  AuthServiceTest() : auth(storage, Config(), [this] { return now; }) {}
  static auth::AuthConfig Config() {
    auth::AuthConfig c;
    c.tokenLifetimeSeconds = 600;
    c.tokenKey = std::string(32, 'k');
    return c;
  }
  storage::SqliteStorage storage{":memory:"};
  std::int64_t now = 1'800'000'000;
  auth::AuthService auth;
};

TEST_F(AuthServiceTest, TheCredentialSignsTheSamePlayerInAndOnlyItsHashIsStored) {
  auto first = auth.SignInAnonymously(std::nullopt);
  ASSERT_TRUE(first.deviceCredential);
  EXPECT_TRUE(crypto::IsLowerHex(*first.deviceCredential, 64));
  EXPECT_EQ(first.expiresIn, 600);
  EXPECT_FALSE(storage.FindPlayerByCredential(*first.deviceCredential));  // not stored in the clear
  EXPECT_TRUE(storage.FindPlayerByCredential(crypto::Sha256Hex(*first.deviceCredential)));

  auto again = auth.SignInAnonymously(first.deviceCredential);
  EXPECT_EQ(again.playerId, first.playerId);
  EXPECT_FALSE(again.deviceCredential);  // nothing new to keep
  EXPECT_EQ(auth.VerifyToken(again.sessionToken), first.playerId);

  auto other = auth.SignInAnonymously(std::nullopt);
  EXPECT_NE(other.playerId, first.playerId);
  // A well-formed credential the server never issued makes a new player with a new credential.
  auto unknown = auth.SignInAnonymously(std::string(64, 'a'));
  EXPECT_NE(unknown.playerId, first.playerId);
  EXPECT_TRUE(unknown.deviceCredential);
}

TEST_F(AuthServiceTest, MalformedCredentialsAreRefused) {
  // An empty string counts as a credential that was sent, unlike nullopt, and is refused instead
  // of making a player. The last entry is 64 bytes long with its newline, so a length check alone
  // would let it through.
  for (std::string bad : {std::string(), std::string("short"), std::string(64, 'A'), std::string(63, 'a'),
                          std::string(65, 'a'), std::string(63, 'a') + "\n"}) {
    try {
      auth.SignInAnonymously(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.httpStatus(), 400);
      EXPECT_STREQ(e.what(), "Invalid device credential.");
    }
  }
}

TEST_F(AuthServiceTest, TokensExpireAndCannotBeForgedOrBent) {
  auto s = auth.SignInAnonymously(std::nullopt);
  const std::string& t = s.sessionToken;
  EXPECT_EQ(auth.VerifyToken(t), s.playerId);

  // Three single changes to a good token: another first character, a 9 put right after the first
  // dot, another last character. Each swap picks between two characters so that the result surely
  // differs from the original.
  std::string otherPlayer = t;
  otherPlayer[0] = otherPlayer[0] == 'a' ? 'b' : 'a';
  std::string longer = t.substr(0, t.find('.') + 1) + "9" + t.substr(t.find('.') + 1);
  std::string flipped = t;
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  for (const std::string& bad : {otherPlayer, longer, flipped, std::string(), std::string("a.b.c"), t + "."})
    EXPECT_FALSE(auth.VerifyToken(bad)) << bad;

  auth::AuthConfig otherKey = Config();
  otherKey.tokenKey = std::string(32, 'x');
  // Shares the storage and the clock with auth, so the key alone can make it refuse the token.
  auth::AuthService otherServer(storage, otherKey, [this] { return now; });
  EXPECT_FALSE(otherServer.VerifyToken(t));

  auto refreshed = auth.Refresh(t);
  EXPECT_EQ(refreshed.playerId, s.playerId);
  // One second past the 600 the token was issued for.
  now += 601;
  EXPECT_FALSE(auth.VerifyToken(t));
  EXPECT_THROW(auth.RequirePlayer(t), ServiceError);
  EXPECT_THROW(auth.Refresh(t), ServiceError);
}

TEST_F(AuthServiceTest, RefreshesEndWithTheSessionAndSigningInAgainStartsANewOne) {
  auth::AuthConfig c = Config();
  c.sessionLifetimeSeconds = 1800;  // three tokens' lives
  auth::AuthService service(storage, c, [this] { return now; });
  auto first = service.SignInAnonymously(std::nullopt);
  std::string token = first.sessionToken;
  int refreshes = 0;
  // A token refreshed before it expires, again and again, for ten sessions' length at most.
  for (int i = 0; i < 30; ++i) {
    now += 500;
    try {
      token = service.Refresh(token).sessionToken;
      ++refreshes;
    } catch (const ServiceError& e) {
      EXPECT_EQ(e.httpStatus(), 401);
      break;
    }
  }
  // Refreshes at 500 and 1000 succeed. The one at 1500 is refused although the token from 1000 is
  // good until 1600: a new 600-second token would run to 2100, past the session's end at 1800.
  EXPECT_EQ(refreshes, 2) << "the session's end must stop the refreshes";
  now += 600;
  EXPECT_FALSE(service.VerifyToken(token)) << "no token outlives its session";
  auto again = service.SignInAnonymously(*first.deviceCredential);
  EXPECT_EQ(again.playerId, first.playerId);
  now += 500;
  EXPECT_NO_THROW(service.Refresh(again.sessionToken));
}

TEST_F(AuthServiceTest, SetNameStoresTheCleanedNameOrRefusesIt) {
  auto s = auth.SignInAnonymously(std::nullopt);
  EXPECT_EQ(auth.SetName(s.playerId, "  Ann  "), "Ann");
  EXPECT_EQ(auth.SignInAnonymously(s.deviceCredential).name, "Ann");
  try {
    auth.SetName(s.playerId, "   ");
    ADD_FAILURE();
  } catch (const ServiceError& e) {
    EXPECT_EQ(e.code(), "invalid_name");
    EXPECT_STREQ(e.what(), "Invalid player name.");
  }
  EXPECT_EQ(storage.FindPlayer(s.playerId)->name, "Ann");  // a refusal changes nothing
}

// Starts from a config that passes once it has a key, then spoils one lifetime at a time, so each
// refusal has a single cause.
TEST(AuthConfig, ValidateRefusesShortKeysAndOddLifetimes) {
  std::string error;
  auth::AuthConfig c;
  EXPECT_FALSE(c.Validate(error));  // no key
  c.tokenKey = std::string(32, 'k');
  EXPECT_TRUE(c.Validate(error));
  c.tokenLifetimeSeconds = 5;
  EXPECT_FALSE(c.Validate(error));
  c.tokenLifetimeSeconds = 3600;
  c.sessionLifetimeSeconds = 3599;  // shorter than one token
  EXPECT_FALSE(c.Validate(error));
}

}  // namespace
