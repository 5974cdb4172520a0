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
  for (std::size_t i = 0; i < devices_.size(); ++i) devices_[i]->Step();
  if (afterFrame) afterFrame();
}

void Party::StepFrames(int n) {
  for (int i = 0; i < n; ++i) StepFrame();
}

void Party::StepSeconds(double seconds) {
  double end = clock_->Now() + seconds - 1e-9;
  while (clock_->Now() < end) StepFrame();
}

bool Party::RunUntil(const std::function<bool()>& done, double maxSeconds) {
  double end = clock_->Now() + maxSeconds;
  while (clock_->Now() < end) {
    StepFrame();
    if (done()) return true;
  }
  return done();
}

void RunRealtime(const std::vector<Device*>& devices, const std::function<bool()>& keepGoing) {
  using clock = std::chrono::steady_clock;
  auto next = clock::now();
  while (keepGoing()) {
    bool quit = false;
    for (Device* d : devices) {
      d->Step();
      quit = quit || d->app().quitRequested();
    }
    if (quit) break;
    int fps = devices.empty() ? 60 : devices.front()->app().targetFrameRate();
    if (fps <= 0) fps = 60;
    next += std::chrono::nanoseconds(1'000'000'000 / fps);
    auto now = clock::now();
    if (next < now - std::chrono::milliseconds(250)) next = now;  // fell far behind: do not race
    std::this_thread::sleep_until(next);
  }
}

}  // namespace hummbox::engine
