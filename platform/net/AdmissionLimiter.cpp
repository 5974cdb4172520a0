#include "platform/net/AdmissionLimiter.h"

#include <arpa/inet.h>
#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace hummbox::net {

AdmissionLimiter::AdmissionLimiter(AdmissionLimits limits) : limits_(limits), perAddress_(kSlots) {
  if (sodium_init() < 0) throw std::runtime_error("libsodium could not start.");
  randombytes_buf(hashKey_.data(), hashKey_.size());
}

bool AdmissionLimiter::Spend(Bucket& bucket, double rate, double burst, Clock::time_point now) {
  if (bucket.tokens < 0) {
    bucket.tokens = burst;
  } else {
    double elapsed = std::chrono::duration<double>(now - bucket.last).count();
    bucket.tokens = std::min(burst, bucket.tokens + std::max(0.0, elapsed) * rate);
  }
  bucket.last = now;
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

bool AdmissionLimiter::AllowHello(const ENetAddress& from, Clock::time_point now) {
  std::uint64_t slot = 0;
  crypto_shorthash(reinterpret_cast<unsigned char*>(&slot), reinterpret_cast<const unsigned char*>(&from.host),
                   sizeof from.host, hashKey_.data());
  // The address's own budget first: one address's flood spends nothing of everyone's.
  if (!Spend(perAddress_[slot % kSlots], limits_.hellosPerAddress, 2 * limits_.hellosPerAddress, now)) return false;
  return Spend(total_, limits_.hellos, limits_.hellos, now);
}

bool AdmissionLimiter::FirstUse(std::span<const std::uint8_t, kCookieBytes> cookie, Clock::time_point now) {
  auto lifetime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.cookieSeconds));
  while (!usedOrder_.empty() && (now - usedOrder_.front().first > lifetime || usedOrder_.size() >= kMaxRemembered)) {
    used_.erase(usedOrder_.front().second);
    usedOrder_.pop_front();
  }
  CookieBytes bytes;
  std::copy(cookie.begin(), cookie.end(), bytes.begin());
  if (!used_.insert(bytes).second) return false;
  usedOrder_.emplace_back(now, bytes);
  return true;
}

std::uint32_t AdmissionLimiter::PrefixOf(enet_uint32 host) {
  return ntohl(host) >> 8;
}

}  // namespace hummbox::net
