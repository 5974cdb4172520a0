// AdmissionLimiter: what a host's socket spends on strangers before they are let in, so that one
// address, or a storm from many, cannot keep others out or the I/O thread busy. It meters hellos
// per source address and in all (a bucket each that refills at a steady rate up to a burst),
// before any keyed work is done on them, and remembers the cookies that have made a lane, so a
// cookie makes one lane once. How many lanes an address holds is counted by their owner
// (SealedSocket), which asks PrefixOf here for what is one network.
//
// Per-address buckets live in a fixed table indexed by a keyed hash of the address: no memory
// grows with the number of sources, and nobody outside can aim a flood at another's slot.
// Needs: libsodium (the keyed hash). One thread; nothing here blocks.
#pragma once

#include <enet/enet.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <set>
#include <span>
#include <vector>

namespace hummbox::net {

struct AdmissionLimits {
  double hellosPerAddress = 16;     // per second from one source address (twice that at once)
  double hellos = 2048;             // per second from everyone (as many at once)
  std::size_t lanesPerAddress = 2;  // lanes not yet welcomed that one address may hold
  std::size_t lanesPerPrefix = 3;   // ... and its /24
  double cookieSeconds = 20;        // how long a cookie that made a lane is remembered (its lifetime)
};

class AdmissionLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kCookieBytes = 16;

  explicit AdmissionLimiter(AdmissionLimits limits = {});

  const AdmissionLimits& limits() const { return limits_; }
  // A hello from `from` may be looked at now; spends one from its address's and the total budget.
  bool AllowHello(const ENetAddress& from, Clock::time_point now);
  // `cookie` has not made a lane yet; from now on it has.
  bool FirstUse(std::span<const std::uint8_t, kCookieBytes> cookie, Clock::time_point now);

  // The /24 an IPv4 address (network order, as ENet keeps it) lies in.
  static std::uint32_t PrefixOf(enet_uint32 host);

 private:
  struct Bucket {
    double tokens = -1;  // below zero: never used (full)
    Clock::time_point last{};
  };
  static bool Spend(Bucket& bucket, double rate, double burst, Clock::time_point now);

  static constexpr std::size_t kSlots = 4096;
  AdmissionLimits limits_;
  std::array<std::uint8_t, 16> hashKey_{};
  std::vector<Bucket> perAddress_;
  Bucket total_;
  using CookieBytes = std::array<std::uint8_t, kCookieBytes>;
  std::set<CookieBytes> used_;
  std::deque<std::pair<Clock::time_point, CookieBytes>> usedOrder_;  // oldest first, to forget them
  static constexpr std::size_t kMaxRemembered = 1 << 16;
};

}  // namespace hummbox::net
