// PeerBudget: how much one peer may make the host handle — messages and bytes, each a bucket
// that refills at a steady rate up to a burst. A peer that spends past either is over budget;
// the caller decides what that costs it (NetCore disconnects it).
#pragma once

#include <cstddef>

namespace hummbox::net {

struct BudgetLimits {
  double messagesPerSecond = 2000;
  double burstMessages = 4000;  // a whole take of chunks and then some
  double bytesPerSecond = 4.0 * 1024 * 1024;
  double burstBytes = 8.0 * 1024 * 1024;  // a few takes at once
};

class PeerBudget {
 public:
  PeerBudget(const BudgetLimits& limits, double now)
      : limits_(limits), messages_(limits.burstMessages), bytes_(limits.burstBytes), last_(now) {}

  // Spends one message of `bytes`; false once the peer is over budget (and from then on).
  bool Spend(double now, std::size_t bytes);

 private:
  BudgetLimits limits_;
  double messages_, bytes_, last_;
  bool over_ = false;
};

}  // namespace hummbox::net
