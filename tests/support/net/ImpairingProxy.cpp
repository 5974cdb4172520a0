#include "tests/support/net/ImpairingProxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <queue>
#include <random>

namespace hummbox::testing {
namespace {

using Clock = std::chrono::steady_clock;

int Bound() {
  int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  int size = 4 << 20;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  return s;
}

std::uint16_t PortOf(int s) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

std::uint64_t KeyOf(const sockaddr_in& a) {
  return (std::uint64_t{a.sin_addr.s_addr} << 16) | a.sin_port;
}

}  // namespace

struct ImpairingProxy::State {
  struct Due {
    Clock::time_point at;
    int socket;
    sockaddr_in to;
    std::vector<std::uint8_t> bytes;
    bool operator>(const Due& o) const { return at > o.at; }
  };
  struct Client {
    sockaddr_in address;
    int upstream;
  };
  Impairment impairment;
  int listen = -1;
  sockaddr_in target{};
  std::map<std::uint64_t, Client> clients;
  std::map<int, sockaddr_in> byUpstream;
  std::priority_queue<Due, std::vector<Due>, std::greater<>> due;
  std::mt19937 random;
  std::mutex mutex;  // guards injected, captured and the first client's socket
  std::vector<std::vector<std::uint8_t>> injected;
  std::vector<std::uint8_t> captured;
  int firstUpstream = -1;

  std::map<std::pair<int, std::uint64_t>, Clock::time_point> lineFree;  // rate cap: per socket and way

  void Later(int socket, const sockaddr_in& to, std::vector<std::uint8_t> bytes) {
    if (std::uniform_real_distribution<double>(0, 1)(random) < impairment.loss) return;
    auto now = Clock::now();
    auto leaves = now;
    if (impairment.bytesPerSecond > 0) {
      // A line of this rate: each datagram leaves once those before it have; a second's backlog drops.
      auto& free = lineFree[{socket, KeyOf(to)}];
      free = std::max(free, now);
      if (free - now > std::chrono::seconds(1)) return;
      free += std::chrono::duration_cast<Clock::duration>(
          std::chrono::duration<double>(static_cast<double>(bytes.size()) / impairment.bytesPerSecond));
      leaves = free;
    }
    double delay = impairment.delaySeconds;
    if (impairment.jitterSeconds > 0)
      delay += std::uniform_real_distribution<double>(-impairment.jitterSeconds, impairment.jitterSeconds)(random);
    leaves += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::max(0.0, delay)));
    due.push({leaves, socket, to, std::move(bytes)});
  }
};

ImpairingProxy::ImpairingProxy(std::uint16_t targetPort, Impairment impairment) : state_(std::make_unique<State>()) {
  state_->impairment = impairment;
  state_->random.seed(impairment.seed);
  state_->listen = Bound();
  port_ = PortOf(state_->listen);
  state_->target.sin_family = AF_INET;
  state_->target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  state_->target.sin_port = htons(targetPort);
  thread_ = std::thread([this] { Run(); });
}

ImpairingProxy::~ImpairingProxy() {
  stop_ = true;
  thread_.join();
  for (auto& [k, c] : state_->clients) close(c.upstream);
  close(state_->listen);
}

void ImpairingProxy::Inject(std::vector<std::uint8_t> datagram) {
  std::lock_guard lock(state_->mutex);
  state_->injected.push_back(std::move(datagram));
}

std::vector<std::uint8_t> ImpairingProxy::Captured() {
  std::lock_guard lock(state_->mutex);
  return state_->captured;
}

void ImpairingProxy::Run() {
  State& s = *state_;
  std::vector<std::uint8_t> buffer(70000);
  while (!stop_) {
    std::vector<pollfd> fds{{s.listen, POLLIN, 0}};
    for (auto& [k, c] : s.clients) fds.push_back({c.upstream, POLLIN, 0});
    poll(fds.data(), fds.size(), 1);
    for (int i = 0; i < 512; ++i) {  // from clients, towards the target
      sockaddr_in from{};
      socklen_t n = sizeof from;
      ssize_t got = recvfrom(s.listen, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &n);
      if (got < 0) break;
      auto [it, fresh] = s.clients.try_emplace(KeyOf(from), State::Client{from, -1});
      if (fresh) {
        it->second.upstream = Bound();
        s.byUpstream[it->second.upstream] = from;
        std::lock_guard lock(s.mutex);
        if (s.firstUpstream < 0) s.firstUpstream = it->second.upstream;
      }
      std::vector<std::uint8_t> bytes(buffer.begin(), buffer.begin() + got);
      if (it->second.upstream == s.firstUpstream) {
        std::lock_guard lock(s.mutex);
        s.captured = bytes;
      }
      s.Later(it->second.upstream, s.target, std::move(bytes));
    }
    for (auto& [socket, client] : s.byUpstream)  // from the target, back to each client
      for (int i = 0; i < 512; ++i) {
        ssize_t got = recv(socket, buffer.data(), buffer.size(), 0);
        if (got < 0) break;
        s.Later(s.listen, client, std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + got));
      }
    {
      std::lock_guard lock(s.mutex);
      for (auto& bytes : s.injected)
        if (s.firstUpstream >= 0)
          sendto(s.firstUpstream, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&s.target),
                 sizeof s.target);
      s.injected.clear();
    }
    auto now = Clock::now();
    while (!s.due.empty() && s.due.top().at <= now) {
      const State::Due& d = s.due.top();
      sendto(d.socket, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&d.to), sizeof d.to);
      s.due.pop();
    }
  }
}

}  // namespace hummbox::testing
