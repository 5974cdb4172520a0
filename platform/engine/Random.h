// Random: each device's own seedable random numbers.
#pragma once

#include <cstdint>
#include <random>

namespace hummbox::engine {

class Random {
 public:
  explicit Random(std::uint32_t seed = 5489u) : gen_(seed) {}
  void Seed(std::uint32_t seed) { gen_.seed(seed); }
  // An integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
  int Range(int minInclusive, int maxExclusive);
  // A float in [minInclusive, maxInclusive].
  float Range(float minInclusive, float maxInclusive);
  // A float in [0, 1].
  float Value();
  std::uint32_t NextUInt() { return gen_(); }

 private:
  std::mt19937 gen_;
};

}  // namespace hummbox::engine
