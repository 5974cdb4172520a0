// AdmissionAttack: what one attacker does to keep players out of a sealed ENet host (a game's
// host or the relay) on 127.0.0.1, from other addresses of loopback, for tests and benchmarks:
// - a cookie storm: sockets of one address that answer the host's cookie and say hello again and
//   again, so that a lane is made for them whenever one is free;
// - idle connections: sealed ENet connections of one address that never say the game's hello and
//   connect again the moment they are ended;
// - spoofed hellos: hellos from many addresses that never read an answer.
// It runs on a thread of its own from construction to destruction, bounded in time and count.
//
// The key exchange's datagrams as a host reads them (SealedSocket):
//   Hello      u8 0xA1 | u8 version 1 | 32 B public key | 16 B cookie | zero padding to 96 B
//   Challenge  u8 0xA3 | 16 B cookie
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace hummbox::testing {

struct AttackPlan {
  std::string from = "127.0.1.1";  // the attacker's address (the cookie storm and the idle connections)
  int cookieSockets = 0;           // each says hello every 20 ms
  int idleConnections = 0;
  int spoofedSources = 0;           // addresses 127.2.x.y, one socket each
  std::size_t spoofedHellos = 0;    // sent in all
  double spoofedPerSecond = 20000;  // at this pace
  double maxSeconds = 30;           // the attack ends by then whatever happens
};

class AdmissionAttack {
 public:
  AdmissionAttack(std::uint16_t port, AttackPlan plan);
  ~AdmissionAttack();
  AdmissionAttack(const AdmissionAttack&) = delete;
  AdmissionAttack& operator=(const AdmissionAttack&) = delete;

  std::size_t SpoofedSent() const { return spoofedSent_; }
  std::size_t ChallengesToSpoofed() const { return challengesToSpoofed_; }  // answers the host sent the spoofers
  std::size_t IdleConnects() const { return idleConnects_; }                // idle connections the host let through

 private:
  void Run();

  std::uint16_t port_;
  AttackPlan plan_;
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> spoofedSent_{0}, challengesToSpoofed_{0}, idleConnects_{0};
  std::thread thread_;
};

}  // namespace hummbox::testing
