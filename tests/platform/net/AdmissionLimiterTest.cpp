// What strangers may spend before they are let in: hellos per address and in all, and a cookie
// that makes one lane once.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <array>

#include "platform/net/AdmissionLimiter.h"

namespace hummbox::net {
namespace {

using Clock = AdmissionLimiter::Clock;

ENetAddress Address(const char* ip, enet_uint16 port = 1000) {
  ENetAddress a{};
  inet_pton(AF_INET, ip, &a.host);
  a.port = port;
  return a;
}

int Allowed(AdmissionLimiter& limiter, const ENetAddress& from, int tries, Clock::time_point at) {
  int allowed = 0;
  for (int i = 0; i < tries; ++i) allowed += limiter.AllowHello(from, at);
  return allowed;
}

// One address spends its own budget (from any port) and nobody else's; everyone's together is
// capped too; both refill with time.
TEST(AdmissionLimiter, HellosAreMeteredPerAddressAndInAll) {
  AdmissionLimiter limiter({.hellosPerAddress = 10, .hellos = 50});
  auto t = Clock::now();
  EXPECT_EQ(Allowed(limiter, Address("10.0.0.1", 1), 15, t) + Allowed(limiter, Address("10.0.0.1", 2), 15, t), 20);
  EXPECT_EQ(Allowed(limiter, Address("10.0.0.2"), 5, t), 5);
  // Everyone's budget: 50 at once, 25 of them spent above.
  int others = 0;
  for (int i = 0; i < 40; ++i) others += limiter.AllowHello(Address(("10.1.0." + std::to_string(i + 1)).c_str()), t);
  EXPECT_EQ(others, 25);
  // A second later the first address has 10 more, and everyone 50.
  EXPECT_EQ(Allowed(limiter, Address("10.0.0.1"), 15, t + std::chrono::seconds(1)), 10);
}

TEST(AdmissionLimiter, ACookieMakesOneLaneWhileItHolds) {
  AdmissionLimiter limiter({.cookieSeconds = 20});
  std::array<std::uint8_t, 16> a{1}, b{2};
  auto t = Clock::now();
  EXPECT_TRUE(limiter.FirstUse(a, t));
  EXPECT_FALSE(limiter.FirstUse(a, t + std::chrono::seconds(19)));
  EXPECT_TRUE(limiter.FirstUse(b, t + std::chrono::seconds(19)));
  EXPECT_TRUE(limiter.FirstUse(a, t + std::chrono::seconds(21)));  // long stale: the host refuses it by then anyway
}

TEST(AdmissionLimiter, TheNetworkOfAnAddressIsItsSlash24) {
  EXPECT_EQ(AdmissionLimiter::PrefixOf(Address("192.168.1.7").host),
            AdmissionLimiter::PrefixOf(Address("192.168.1.250").host));
  EXPECT_NE(AdmissionLimiter::PrefixOf(Address("192.168.1.7").host),
            AdmissionLimiter::PrefixOf(Address("192.168.2.7").host));
}

}  // namespace
}  // namespace hummbox::net
