/*
 * Steps a group of owned devices one after another on a manual clock, with StepFrame as the single
 * path by which StepFrames, StepSeconds and RunUntil move time. Devices configured through Config
 * share that clock and a wall clock built on it. RunRealtime works apart from this: it steps
 * borrowed devices and lets FramePacer sleep on the steady clock between rounds.
 */
#include "platform/engine/Party.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace hummbox::engine {

Party::Party(double frameStep, std::int64_t startUnixSeconds)
    : frameStep_(frameStep),
      clock_(std::make_shared<ManualClock>()),
      wall_(std::make_shared<ManualWallClock>(startUnixSeconds, clock_)) {}

DeviceConfig Party::Config(std::string name) const {
  DeviceConfig c;
  c.name = std::move(name);
  c.clock = clock_;
  c.wallClock = wall_;
  // Derived from the current device count, so the same setup order repeats the same seeds: 1000,
  // then 1001.
  c.seed = static_cast<std::uint32_t>(1000 + devices_.size());
  return c;
}

Device& Party::AddDevice(std::string name) { return AddDevice(Config(std::move(name))); }

Device& Party::AddDevice(DeviceConfig config) {
  devices_.push_back(std::make_unique<Device>(std::move(config)));
  return *devices_.back();
}

void Party::RemoveDevice(Device& d) {
  std::erase_if(devices_, [&d](const auto& p) { return p.get() == &d; });
}

void Party::StepFrame() {
  clock_->Advance(frameStep_);
  // Indexing with a fresh size each turn lets a step add devices without breaking the loop.
  for (std::size_t i = 0; i < devices_.size(); ++i) devices_[i]->Step();
  if (afterFrame) afterFrame();
}

void Party::StepFrames(int n) {
  for (int i = 0; i < n; ++i) StepFrame();
}

void Party::StepSeconds(double seconds) {
  // The small allowance stops rounding in the summed steps from costing an extra frame.
  double end = clock_->Now() + seconds - 1e-9;
  while (clock_->Now() < end) StepFrame();
}

bool Party::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  double end = clock_->Now() + maxSeconds;
  while (clock_->Now() < end) {
    StepFrame();
    if (done()) return true;
  }
  // Also covers a limit of zero or less, where no frame has run.
  return done();
}

FramePacer::FramePacer(int fps) : next_(Clock::now()), last_(next_) { SetFrameRate(fps); }

double FramePacer::Wait() {
  // Counts from the previous deadline, not from now, so small oversleeps do not add up.
  next_ += period_;
  auto now = Clock::now();
  if (next_ < now - std::chrono::milliseconds(250)) next_ = now;  // fell far behind: do not race
  std::this_thread::sleep_until(next_);
  now = Clock::now();
  double elapsed = std::chrono::duration<double>(now - last_).count();
  last_ = now;
  return elapsed;
}

void RunRealtime(const std::vector<Device*>& devices, const std::function<bool()>& keepGoing) {
  FramePacer pacer;
  while (keepGoing()) {
    bool quit = false;
    for (Device* d : devices) {
      d->Step();
      quit = quit || d->app().quitRequested();
    }
    if (quit) break;
    pacer.SetFrameRate(devices.empty() ? 60 : devices.front()->app().targetFrameRate());
    pacer.Wait();
  }
}

}  // namespace hummbox::engine
