// ImpairingProxy: a UDP proxy on 127.0.0.1 that loses, delays (with jitter, which reorders) and
// rate-limits datagrams each way, seeded so a run repeats, for tests of play over a bad network (no kernel network
// emulation needed). Each client address gets its own upstream socket, so the far end sees one address per client, as
// behind a NAT. It also lets a test speak with a client's address: Inject sends a datagram to
// the far end from the first client's upstream socket, and Captured holds the last datagram that
// client sent.
//
// Runs on a thread of its own from construction to destruction; every wait is bounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace hummbox::testing {

struct Impairment {
  double loss = 0;          // probability a datagram is dropped, each way
  double delaySeconds = 0;  // added each way
  std::uint32_t seed = 1;
  double jitterSeconds = 0;   // each datagram's delay varies by up to this either way
  double bytesPerSecond = 0;  // each way and client, at most (0: no cap); a full second's queue drops
};

class ImpairingProxy {
 public:
  ImpairingProxy(std::uint16_t targetPort, Impairment impairment);
  ~ImpairingProxy();
  ImpairingProxy(const ImpairingProxy&) = delete;
  ImpairingProxy& operator=(const ImpairingProxy&) = delete;

  std::uint16_t Port() const { return port_; }  // where clients send
  void Inject(std::vector<std::uint8_t> datagram);
  std::vector<std::uint8_t> Captured();

 private:
  struct State;
  void Run();

  std::unique_ptr<State> state_;
  std::uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace hummbox::testing
