#include "tests/support/net/AdmissionAttack.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "tests/support/net/RawClient.h"

namespace hummbox::testing {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kHelloBytes = 96;
constexpr std::size_t kCookieAt = 2 + 32;
constexpr std::uint8_t kChallenge = 0xA3;

// A non-blocking UDP socket bound to `address`, or -1.
int BoundSocket(const std::string& address) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  if (s < 0) return -1;
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, address.c_str(), &local.sin_addr);
  if (bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    close(s);
    return -1;
  }
  fcntl(s, F_SETFL, O_NONBLOCK);
  return s;
}

// One socket that says hello with a key of its own, answering the last cookie it was sent.
struct Greeter {
  int socket = -1;
  std::array<std::uint8_t, kHelloBytes> hello{0xA1, 1};

  Greeter(const std::string& address, std::mt19937& random) : socket(BoundSocket(address)) {
    for (std::size_t i = 2; i < kCookieAt; ++i) hello[i] = static_cast<std::uint8_t>(random());
  }
  ~Greeter() {
    if (socket >= 0) close(socket);
  }
  // Reads what came; answers how many challenges.
  std::size_t Read() {
    std::size_t challenges = 0;
    std::array<std::uint8_t, 128> in{};
    for (ssize_t n; (n = recv(socket, in.data(), in.size(), 0)) > 0;) {
      if (in[0] != kChallenge || n != 17) continue;
      ++challenges;
      std::copy_n(in.begin() + 1, 16, hello.begin() + kCookieAt);
    }
    return challenges;
  }
  void Send(const sockaddr_in& to) {
    sendto(socket, hello.data(), hello.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
};

}  // namespace

AdmissionAttack::AdmissionAttack(std::uint16_t port, AttackPlan plan) : port_(port), plan_(std::move(plan)) {
  thread_ = std::thread([this] { Run(); });
}

AdmissionAttack::~AdmissionAttack() {
  stop_ = true;
  thread_.join();
}

void AdmissionAttack::Run() {
  std::mt19937 random(7);
  sockaddr_in host{};
  host.sin_family = AF_INET;
  host.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  host.sin_port = htons(port_);

  std::vector<std::unique_ptr<Greeter>> storm, spoofed;
  for (int i = 0; i < plan_.cookieSockets; ++i) storm.push_back(std::make_unique<Greeter>(plan_.from, random));
  for (int i = 0; i < plan_.spoofedSources; ++i)
    spoofed.push_back(
        std::make_unique<Greeter>("127.2." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1), random));
  std::vector<std::unique_ptr<RawClient>> idle;
  std::vector<bool> counted;
  for (int i = 0; i < plan_.idleConnections; ++i) {
    idle.push_back(std::make_unique<RawClient>(port_, true, 0, plan_.from.c_str()));
    counted.push_back(false);
  }

  auto start = Clock::now();
  auto end = start + std::chrono::duration<double>(plan_.maxSeconds);
  auto nextStorm = Clock::now();
  std::size_t turn = 0;
  while (!stop_ && Clock::now() < end) {
    if (Clock::now() >= nextStorm) {
      for (auto& g : storm) {
        g->Read();
        g->Send(host);
      }
      nextStorm += std::chrono::milliseconds(20);
    }
    for (std::size_t i = 0; i < idle.size(); ++i) {
      idle[i]->Service(0);
      if (idle[i]->connected && !counted[i]) {
        counted[i] = true;
        ++idleConnects_;
      }
      if (idle[i]->disconnected) {  // ended for saying nothing: back at once
        idle[i] = std::make_unique<RawClient>(port_, true, 0, plan_.from.c_str());
        counted[i] = false;
      }
    }
    // A burst of spoofed hellos, each from the next address with a key of its own.
    double due = std::chrono::duration<double>(Clock::now() - start).count() * plan_.spoofedPerSecond;
    for (; spoofedSent_ < std::min<double>(due, plan_.spoofedHellos) && !spoofed.empty(); ++turn) {
      Greeter& g = *spoofed[turn % spoofed.size()];
      g.hello[2] = static_cast<std::uint8_t>(turn);
      g.hello[3] = static_cast<std::uint8_t>(turn >> 8);
      g.Send(host);
      ++spoofedSent_;
    }
    for (auto& g : spoofed) challengesToSpoofed_ += g->Read();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace hummbox::testing
