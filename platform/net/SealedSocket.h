// SealedSocket: the thin layer between ENet and the network that seals every datagram. ENet
// talks only to sockets on 127.0.0.1 (one "lane" per remote end); the public UDP socket carries
// nothing but the key exchange and sealed datagrams (PacketSeal), and a datagram that does not
// open with its sender's keys is dropped before ENet sees it, so an address and port alone
// (a forged source) buy nothing.
//
//   client -> host   Hello      u8 0xA1 | u8 version | 32 B client public key | 16 B cookie
//                               (zero at first) | zero padding to 96 B
//   host -> client   Challenge  u8 0xA3 | 16 B cookie   (to a hello without a valid cookie)
//   host -> client   Reply      u8 0xA2 | 32 B host public key
//   either way       sealed ENet datagram (PacketSeal)
// Both answers are smaller than the hello, and the challenge keeps nothing on the host: the
// cookie is a keyed hash of the address, the client's key and the time, so a hello from a
// forged address never gets as far as a lane.
//
// The host makes a lane on a hello only while fewer than `maxPending` lanes wait for their first
// sealed datagram and fewer than `maxLanes` exist; a lane that stays silent for
// `pendingSeconds` goes. Runs on one thread (EnetTransport's I/O thread); nothing here blocks
// but Wait.
#pragma once

#include <enet/enet.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/net/KeyExchange.h"
#include "platform/net/PacketSeal.h"

namespace hummbox::net {

struct SealedSocketLimits {
  std::size_t maxLanes = 16;   // host: remote ends at once
  std::size_t maxPending = 4;  // host: lanes that have not sealed anything yet
  double pendingSeconds = 3;   // host: how long such a lane may wait
  double idleSeconds = 30;     // host: a lane with nothing opened for this long goes
  double helloSeconds = 0.25;  // client: hello resent this often until the reply comes
};

class SealedSocket {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SealedSocket(SealedSocketLimits limits = {});
  ~SealedSocket();
  SealedSocket(const SealedSocket&) = delete;
  SealedSocket& operator=(const SealedSocket&) = delete;

  // Host: listens on `bind` and hands what opens to ENet's socket at `inner`.
  bool Listen(const ENetAddress& bind, const ENetAddress& inner);
  // Client: the host is at `remote`, ENet's socket at `inner`; ENet connects to the address
  // returned (the lane), and its datagrams flow once the exchange is done.
  std::optional<ENetAddress> Connect(const ENetAddress& remote, const ENetAddress& inner);

  // Moves what is waiting, both ways (a bounded amount per call), and ends silent lanes.
  void Pump();
  // Waits up to `ms` for any socket here or `alsoWatch` to become readable.
  void Wait(ENetSocket alsoWatch, int ms);
  // Ends the lane ENet knows at `laneAddress` (its peer has gone).
  void CloseLane(const ENetAddress& laneAddress);

  std::uint16_t BoundPort() const { return boundPort_; }
  std::size_t LaneCount() const { return lanes_.size(); }
  std::uint64_t Dropped() const { return dropped_; }  // datagrams refused

 private:
  struct Lane;
  using Key = std::uint64_t;  // remote host and port
  static constexpr std::size_t kCookieBytes = 16;
  using CookieBytes = std::array<std::uint8_t, kCookieBytes>;
  static Key KeyOf(const ENetAddress& a) { return (static_cast<Key>(a.host) << 16) | a.port; }

  void FromNetwork(const ENetAddress& from, std::span<const std::uint8_t> datagram);
  void HostHello(const ENetAddress& from, std::span<const std::uint8_t> datagram);
  void ClientReply(std::span<const std::uint8_t> datagram);
  void FromEnet(Lane& lane);
  Lane* NewLane(const ENetAddress& remote);
  void SendHello();
  CookieBytes Cookie(const ENetAddress& from, const PublicKey& clientKey, std::uint64_t bucket) const;
  void Expire();

  SealedSocketLimits limits_;
  bool server_ = false;
  ENetSocket public_ = ENET_SOCKET_NULL;
  ENetAddress inner_{};
  std::uint16_t boundPort_ = 0;
  KeyExchange exchange_;
  std::array<std::uint8_t, 32> cookieSecret_{};  // host
  CookieBytes cookie_{};                         // client: the host's last challenge
  std::map<Key, std::unique_ptr<Lane>> lanes_;
  Clock::time_point nextHello_{};
  std::uint64_t dropped_ = 0;
  std::vector<std::uint8_t> buffer_;
};

}  // namespace hummbox::net
