// Time: a device's frame times. Game time is scaled by the time scale (0 pauses it); real time
// is not. Both are read as of the start of the current frame, except RealtimeNow(), which may
// read a clock of its own: the machine's, in an app whose device clock runs faster than real time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/Clock.h"

namespace hummbox::engine {

class Time {
 public:
  // `realClock`: what RealtimeNow reads (null: `clock`).
  explicit Time(std::shared_ptr<const Clock> clock, std::shared_ptr<const Clock> realClock = nullptr);

  double time() const { return time_; }                  // game seconds since start
  double unscaledTime() const { return unscaledTime_; }  // real seconds since start, at frame start
  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  float timeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  std::int64_t frameCount() const { return frameCount_; }
  // Real seconds since start, read now rather than at frame start.
  double RealtimeNow() const { return realClock_->Now() - realStart_; }
  // The longest game step one frame may take (a stalled frame does not leap the game ahead).
  void SetMaximumDeltaTime(float s) { maxDelta_ = s; }
  const Clock& clock() const { return *clock_; }

  // Called by the device at the start of each frame.
  void BeginFrame();

 private:
  std::shared_ptr<const Clock> clock_, realClock_;
  double start_, realStart_;
  double lastReal_;
  double time_ = 0, unscaledTime_ = 0;
  float deltaTime_ = 0, unscaledDeltaTime_ = 0;
  float timeScale_ = 1;
  float maxDelta_ = 1.0f / 3.0f;
  std::int64_t frameCount_ = 0;
};

}  // namespace hummbox::engine
