// Party: several devices in one process stepped in lockstep on one shared manual clock, so that
// whole matches run deterministically and fast. RunRealtime paces real devices at their target
// frame rate instead.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Device.h"

namespace hummbox::engine {

class Party {
 public:
  explicit Party(double frameStep = 1.0 / 60.0, std::int64_t startUnixSeconds = 1'798'761'600);

  // A config that puts a device on this party's clocks, with a seed of its own.
  DeviceConfig Config(std::string name) const;
  Device& AddDevice(std::string name);
  Device& AddDevice(DeviceConfig config);
  Device& device(std::size_t i) { return *devices_.at(i); }
  std::size_t size() const { return devices_.size(); }
  // Destroys one device (a phone that is switched off).
  void RemoveDevice(Device& d);

  // Advances the clock by one frame step, then steps every device in the order added.
  void StepFrame();
  void StepFrames(int n);
  void StepSeconds(double seconds);
  // Steps until `done` holds (checked after each frame) or `maxSeconds` of clock time pass.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds);

  double frameStep() const { return frameStep_; }
  void SetFrameStep(double s) { frameStep_ = s; }
  ManualClock& clock() { return *clock_; }
  const std::shared_ptr<ManualWallClock>& wallClock() const { return wall_; }
  // Called after every frame, for test probes.
  std::function<void()> afterFrame;

 private:
  double frameStep_;
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<ManualWallClock> wall_;
  std::vector<std::unique_ptr<Device>> devices_;
};

// Paces a real-time loop: Wait() sleeps until the next frame at `fps` (never racing to catch up
// after a stall) and answers the real seconds since the previous call.
class FramePacer {
 public:
  explicit FramePacer(int fps = 60);
  void SetFrameRate(int fps) { period_ = std::chrono::nanoseconds(1'000'000'000 / (fps > 0 ? fps : 60)); }
  double Wait();

 private:
  using Clock = std::chrono::steady_clock;
  std::chrono::nanoseconds period_;
  Clock::time_point next_, last_;
};

// Steps the devices in real time at the first device's target frame rate (60 by default) until
// `keepGoing` returns false or a device asks to quit.
void RunRealtime(const std::vector<Device*>& devices, const std::function<bool()>& keepGoing);

}  // namespace hummbox::engine
