/*
 * Maps raw 32-bit generator draws onto integer and float ranges.
 */
#include "platform/engine/Random.h"

namespace hummbox::engine {

int Random::Range(int minInclusive, int maxExclusive) {
  if (maxExclusive <= minInclusive) return minInclusive;
  // Widened first, since INT_MIN to INT_MAX spans more than an int holds.
  auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
  // Rejection sampling keeps every value equally likely.
  std::uint64_t limit = (std::uint64_t{1} << 32) - ((std::uint64_t{1} << 32) % span);
  std::uint64_t r;
  do {
    r = gen_();
  } while (r >= limit);
  // For span 10 the limit is 4294967290, so the top six draws were retried.
  return static_cast<int>(minInclusive + static_cast<std::int64_t>(r % span));
}

float Random::Value() { return static_cast<float>(gen_() / 4294967295.0); }

float Random::Range(float minInclusive, float maxInclusive) {
  return minInclusive + (maxInclusive - minInclusive) * Value();
}

}  // namespace hummbox::engine
