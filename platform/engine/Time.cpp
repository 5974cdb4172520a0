#include "platform/engine/Time.h"

#include <algorithm>

namespace hummbox::engine {

Time::Time(std::shared_ptr<const Clock> clock, std::shared_ptr<const Clock> realClock)
    : clock_(std::move(clock)),
      realClock_(realClock ? std::move(realClock) : clock_),
      start_(clock_->Now()),
      realStart_(realClock_->Now()),
      lastReal_(start_) {}

void Time::BeginFrame() {
  double now = clock_->Now();
  double realDelta = std::max(0.0, now - lastReal_);
  lastReal_ = now;
  ++frameCount_;
  unscaledTime_ = now - start_;
  unscaledDeltaTime_ = static_cast<float>(realDelta);
  double gameDelta = std::min(realDelta, static_cast<double>(maxDelta_)) * timeScale_;
  deltaTime_ = static_cast<float>(gameDelta);
  time_ += gameDelta;
}

}  // namespace hummbox::engine
