// GuessBudget: how many joins by code may fail each second on this node, whoever makes them,
// so that guessing codes from many addresses is as slow as from one. A token bucket holding
// one second's worth; while it is empty every join by code is refused before the code is looked
// up, so a guess learns nothing then. Safe from several threads.
#pragma once

#include <chrono>
#include <mutex>

namespace hummbox::server::rooms {

class GuessBudget {
 public:
  using Clock = std::chrono::steady_clock;
  // 0 per second: no budget.
  explicit GuessBudget(double perSecond) : perSecond_(perSecond), tokens_(perSecond), at_(Clock::now()) {}

  // Whether a join may be tried now.
  bool Open();
  // A join failed: it costs one guess.
  void Spend();

 private:
  void Refill(Clock::time_point now);

  double perSecond_;
  std::mutex mutex_;
  double tokens_;
  Clock::time_point at_;
};

}  // namespace hummbox::server::rooms
