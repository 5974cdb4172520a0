/*
 * Counts tokens that flow back with elapsed time, so no timer is needed: Open looks without
 * taking, Spend takes one, and both refill first under the mutex.
 */
#include "server/rooms/GuessBudget.h"

#include <algorithm>

namespace hummbox::server::rooms {

void GuessBudget::Refill(Clock::time_point now) {
  // At 5 per second with 1 token left, 0.4 s adds 2 and gives 3; a long pause still stops at 5.
  tokens_ = std::min(perSecond_, tokens_ + std::chrono::duration<double>(now - at_).count() * perSecond_);
  at_ = now;
}

bool GuessBudget::Open() {
  if (perSecond_ <= 0) return true;
  std::lock_guard lock(mutex_);
  Refill(Clock::now());
  return tokens_ >= 1;
}

void GuessBudget::Spend() {
  if (perSecond_ <= 0) return;
  std::lock_guard lock(mutex_);
  Refill(Clock::now());
  tokens_ = std::max(0.0, tokens_ - 1);
}

}  // namespace hummbox::server::rooms
