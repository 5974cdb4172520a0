// RateLimiter: a token bucket per key (a client address), refilled at `perMinute` and holding at
// most `burst`. The table is bounded: when it is full, buckets that have refilled are dropped,
// and if none has, the oldest half goes. Safe from several threads.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace hummbox::server::auth {

struct RateLimitConfig {
  double perMinute = 60;         // calls a key may make each minute on average; 0 turns the limit off
  double burst = 20;             // calls a key may make at once
  std::size_t maxKeys = 100000;  // buckets kept at most
  bool Validate(std::string& error) const;
};

class RateLimiter {
 public:
  explicit RateLimiter(RateLimitConfig config) : config_(config) {}
  // True when `key` may make a call at `nowSeconds` (which takes one token).
  bool Allow(const std::string& key, double nowSeconds);

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  void Prune(double nowSeconds);

  RateLimitConfig config_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace hummbox::server::auth
