#include "bench/take_transfer/JoinUnderAttack.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "platform/engine/Device.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/NetCore.h"
#include "tests/support/net/AdmissionAttack.h"

namespace hummbox::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kFrame = std::chrono::microseconds(16667);
constexpr double kJoinLimitSeconds = 10;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Steps every device once per frame until `done` or `seconds` pass; whether it was done.
bool Frames(const std::vector<engine::Device*>& devices, const std::function<bool()>& done, double seconds) {
  auto start = Clock::now(), next = start;
  while (Since(start) < seconds) {
    for (engine::Device* d : devices) {
      engine::DeviceScope scope(*d);
      d->Step();
    }
    if (done()) return true;
    next += kFrame;
    std::this_thread::sleep_until(next);
  }
  return false;
}

}  // namespace

std::vector<double> JoinMilliseconds(int joins, bool attacked) {
  std::vector<double> times;
  engine::Device host;
  net::NetCore* hostCore = nullptr;
  auto hostLink = std::make_shared<net::EnetTransport>(net::EnetConfig{.port = 0});
  {
    engine::DeviceScope scope(host);
    hostCore = &net::NetCore::Install(host);
    if (!hostCore->StartHost(hostLink)) return times;
  }
  std::optional<testing::AdmissionAttack> attack;
  if (attacked) {
    attack.emplace(hostLink->BoundPort(), testing::AttackPlan{.cookieSockets = 8, .idleConnections = 16});
    Frames(
        {&host}, [] { return false; }, 1);  // the attack holds what it can by now
  }
  for (int i = 0; i < joins; ++i) {
    engine::Device client;
    net::NetCore* core = nullptr;
    auto start = Clock::now();
    {
      engine::DeviceScope scope(client);
      core = &net::NetCore::Install(client);
      core->StartClient(std::make_shared<net::EnetTransport>(net::EnetConfig{.port = hostLink->BoundPort()}));
    }
    bool in = Frames(
        {&host, &client}, [&] { return core->IsConnected(); }, kJoinLimitSeconds);
    times.push_back(in ? Since(start) * 1000 : kJoinLimitSeconds * 1000);
    {
      engine::DeviceScope scope(client);
      core->Shutdown(true);
    }
    Frames(
        {&host, &client}, [&] { return !core->IsRunning(); }, 3);
  }
  attack.reset();
  engine::DeviceScope scope(host);
  hostCore->Shutdown(true);
  for (int i = 0; i < 300 && hostCore->IsRunning(); ++i) {
    host.Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return times;
}

}  // namespace hummbox::bench
