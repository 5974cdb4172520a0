/*
 * Checks the limiter's buckets, one per key, with the time passed in by the caller.
 */
#include <gtest/gtest.h>

#include "server/auth/RateLimiter.h"

using namespace hummbox::server::auth;

namespace {

TEST(RateLimiter, ABurstThenTheRatePerAddress) {
  RateLimiter limiter({.perMinute = 60, .burst = 3});
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("1.2.3.4", 0));
  EXPECT_FALSE(limiter.Allow("1.2.3.4", 0));
  EXPECT_TRUE(limiter.Allow("5.6.7.8", 0));  // another address has its own bucket
  EXPECT_FALSE(limiter.Allow("1.2.3.4", 0.5));
  // At 60 a minute, half a second earned only half a pass; the refusal then did not set the bucket
  // back.
  EXPECT_TRUE(limiter.Allow("1.2.3.4", 1.0));  // one a second
  EXPECT_FALSE(limiter.Allow("1.2.3.4", 1.0));
  EXPECT_TRUE(limiter.Allow("1.2.3.4", 100));
}

TEST(RateLimiter, ZeroTurnsItOffAndTheTableStaysBounded) {
  RateLimiter off({.perMinute = 0});
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(off.Allow("a", 0));
  RateLimiter small({.perMinute = 60, .burst = 1, .maxKeys = 16});
  for (int i = 0; i < 1000; ++i) EXPECT_TRUE(small.Allow("k" + std::to_string(i), i * 0.001));
  // A dropped bucket would start again with its full burst and let this through.
  EXPECT_FALSE(small.Allow("k999", 1.0));  // the newest buckets were kept
}

}  // namespace
