/*
 * Refills both buckets by elapsed time, then charges each message to them.
 */
#include "platform/net/PeerBudget.h"

#include <algorithm>

namespace hummbox::net {

bool PeerBudget::Spend(double now, std::size_t bytes) {
  if (over_) return false;
  double dt = std::max(0.0, now - last_);
  last_ = now;
  // The cap comes before the charge: with default limits, 4000 becomes 3999.
  messages_ = std::min(limits_.burstMessages, messages_ + dt * limits_.messagesPerSecond) - 1;
  bytes_ = std::min(limits_.burstBytes, bytes_ + dt * limits_.bytesPerSecond) - static_cast<double>(bytes);
  over_ = messages_ < 0 || bytes_ < 0;
  return !over_;
}

}  // namespace hummbox::net
