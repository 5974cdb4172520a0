/*
 * Decides whether a key may make a call now, refilling its bucket from the time passed instead of
 * by a timer.
 */
#include "server/auth/RateLimiter.h"

#include <algorithm>
#include <vector>

namespace hummbox::server::auth {

bool RateLimitConfig::Validate(std::string& error) const {
  if (perMinute < 0)
    error = "the sign-in rate must be 0 (off) or more";
  else if (perMinute > 0 && burst < 1)
    error = "the sign-in burst must be at least 1";
  else if (maxKeys < 16)
    error = "the rate limiter must keep at least 16 addresses";
  else
    return true;
  return false;
}

bool RateLimiter::Allow(const std::string& key, double nowSeconds) {
  if (config_.perMinute <= 0) return true;
  std::lock_guard lock(mutex_);
  auto it = buckets_.find(key);
  if (it == buckets_.end()) {
    if (buckets_.size() >= config_.maxKeys) Prune(nowSeconds);
    // A new key starts with a full burst, so dropping a refilled bucket in Prune changes nothing
    // for its key.
    it = buckets_.emplace(key, Bucket{config_.burst, nowSeconds}).first;
  }
  Bucket& b = it->second;
  // At 60 a minute and a burst of 20, twenty calls at once empty the bucket and one second later
  // one more passes.
  b.tokens = std::min(config_.burst, b.tokens + (nowSeconds - b.at) * config_.perMinute / 60.0);
  b.at = nowSeconds;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

// Runs under the lock Allow already holds.
void RateLimiter::Prune(double nowSeconds) {
  std::erase_if(buckets_, [&](const auto& entry) {
    const Bucket& b = entry.second;
    return b.tokens + (nowSeconds - b.at) * config_.perMinute / 60.0 >= config_.burst;
  });
  if (buckets_.size() < config_.maxKeys) return;
  std::vector<double> times;
  for (const auto& [key, b] : buckets_) times.push_back(b.at);
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  double median = times[times.size() / 2];
  // The median goes too: times 1, 2, 3, 4 keep just 4, and equal times clear the table, so room is
  // always made.
  std::erase_if(buckets_, [&](const auto& entry) { return entry.second.at <= median; });
}

}  // namespace hummbox::server::auth
