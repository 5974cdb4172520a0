// SealedSocket: seals every datagram of one ENet socket. ENet sends and receives on the public
// UDP socket itself, and EnetSocketShim hands each of its datagrams here on the way: what goes
// out is sealed with its remote end's keys (PacketSeal), and what comes in reaches ENet only
// when it opens with its sender's keys, so an address and port alone (a forged source) buy
// nothing. Besides the sealed datagrams the socket carries nothing but the key exchange, which
// is answered here and never reaches ENet:
//
//   client -> host   Hello      u8 0xA1 | u8 version | 32 B client public key | 16 B cookie
//                               (zero at first) | zero padding to 96 B
//   host -> client   Challenge  u8 0xA3 | 16 B cookie   (to a hello without a valid cookie)
//   host -> client   Reply      u8 0xA2 | 32 B host public key
//   either way       sealed ENet datagram (PacketSeal)
// Both answers are smaller than the hello, and the challenge keeps nothing on the host: the
// cookie is a keyed hash of the address, the client's key and the time, so a hello from a
// forged address never gets as far as a lane (the keys of one remote end).
//
// Hellos are metered per source address and in all before any keyed work (AdmissionLimiter).
// The host makes a lane on a hello only while fewer than `maxPending` lanes wait for their first
// sealed datagram and fewer than `maxLanes` exist, while the source address and its /24 hold
// fewer lanes not yet welcomed (Welcome) than their share, and only once per cookie; a lane that
// stays silent for `pendingSeconds` goes. A datagram larger than a sealed one of ENet's largest is dropped
// unread. Runs on one thread (the one servicing the ENet host); nothing here blocks.
#pragma once

#include <enet/enet.h>
#include <enet/protocol.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/net/AdmissionLimiter.h"
#include "platform/net/KeyExchange.h"
#include "platform/net/PacketSeal.h"

namespace hummbox::net {

struct SealedSocketLimits {
  std::size_t maxLanes = 16;   // host: remote ends at once
  std::size_t maxPending = 4;  // host: lanes that have not sealed anything yet
  double pendingSeconds = 3;   // host: how long such a lane may wait
  double idleSeconds = 30;     // host: a lane with nothing opened for this long goes
  double helloSeconds = 0.25;  // client: hello resent this often until the reply comes
  AdmissionLimits admission;   // host: what strangers may spend before they are let in
};

class SealedSocket {
 public:
  using Clock = std::chrono::steady_clock;

  explicit SealedSocket(SealedSocketLimits limits = {});
  // Leaves the socket plain; so before the socket is closed.
  ~SealedSocket();
  SealedSocket(const SealedSocket&) = delete;
  SealedSocket& operator=(const SealedSocket&) = delete;

  // Host: seals ENet's `socket`, which listens for clients. False when sealing is not possible
  // here (see SocketShimActive).
  bool Listen(ENetSocket socket);
  // Client: seals ENet's `socket`, whose host is at `remote` (ENet connects to `remote` too);
  // ENet's datagrams flow once the exchange is done.
  bool Connect(ENetSocket socket, const ENetAddress& remote);

  // Sends what Send has gathered, resends the client's hello while no reply has come, and ends
  // silent lanes. Called after each servicing of the ENet host, before it waits.
  void Pump();
  // Ends the lane of the remote end at `remote` (its peer has gone).
  void CloseLane(const ENetAddress& remote);
  // Host: the game has let the remote end at `remote` in; its lane no longer counts against its
  // address's share of the lanes that wait.
  void Welcome(const ENetAddress& remote);
  // Client: the keys are agreed, so what ENet sends from now on leaves.
  bool Ready() const;

  // ENet's datagram to `to`, sealed and gathered with others into one system call (sent when
  // the batch is full or by Pump), as enet_socket_send answers: -1 once the socket has failed.
  // Nothing leaves for an end without keys; ENet is told it went, and resends as for a lost
  // datagram.
  int Send(const ENetAddress& to, const ENetBuffer* buffers, std::size_t count);
  // The next datagram for ENet, opened, into `buffers` (as enet_socket_receive answers); what
  // does not open is dropped, and the key exchange answered, on the way.
  int Receive(ENetAddress& from, ENetBuffer* buffers, std::size_t count);

  // Datagrams were read from the socket and not yet handed to ENet (so waiting on the socket
  // would wait for nothing).
  bool Buffered() const;
  // The last read found the socket empty (a read that filled its batch may have left more).
  bool Drained() const;
  std::size_t LaneCount() const { return lanes_.size(); }
  std::uint64_t Dropped() const { return dropped_; }  // datagrams refused
  std::uint64_t Read() const { return read_; }        // datagrams read from the socket

  // The largest datagram read: one of ENet's largest, sealed.
  static constexpr std::size_t kMaxDatagramBytes = ENET_PROTOCOL_MAXIMUM_MTU + PacketSeal::kOverhead;

 private:
  struct Lane;
  using Key = std::uint64_t;  // remote host and port
  static constexpr std::size_t kCookieBytes = 16;
  using CookieBytes = std::array<std::uint8_t, kCookieBytes>;
  static Key KeyOf(const ENetAddress& a) { return (static_cast<Key>(a.host) << 16) | a.port; }

  bool Attach(ENetSocket socket);
  // The opened size of `datagram` in `plain`, or nothing (then it was dropped or answered here).
  std::optional<std::size_t> FromNetwork(const ENetAddress& from, std::span<const std::uint8_t> datagram,
                                         std::span<std::uint8_t> plain);
  void HostHello(const ENetAddress& from, std::span<const std::uint8_t> datagram);
  // Room for one more lane from `from`, within the totals and its address's and network's shares.
  bool RoomFor(const ENetAddress& from) const;
  void ClientReply(std::span<const std::uint8_t> datagram);
  Lane* NewLane(const ENetAddress& remote);
  void SendHello();
  int SendTo(const ENetAddress& to, std::span<const std::uint8_t> bytes);
  void Flush();
  CookieBytes Cookie(const ENetAddress& from, const PublicKey& clientKey, std::uint64_t bucket) const;
  void Expire();

  SealedSocketLimits limits_;
  bool server_ = false;
  ENetSocket socket_ = ENET_SOCKET_NULL;
  KeyExchange exchange_;
  std::array<std::uint8_t, 32> cookieSecret_{};  // host
  CookieBytes cookie_{};                         // client: the host's last challenge
  std::map<Key, std::unique_ptr<Lane>> lanes_;
  AdmissionLimiter admission_;  // host
  Clock::time_point nextHello_{};
  std::uint64_t dropped_ = 0;
  std::uint64_t read_ = 0;
  static constexpr std::size_t kSendBatch = 32;
  static constexpr std::size_t kReceiveBatch = 32;
  struct Outgoing;
  std::unique_ptr<Outgoing> out_;  // sealed datagrams waiting for Flush
  struct Incoming;
  std::unique_ptr<Incoming> in_;   // datagrams read in one system call, not yet handed on
  bool failed_ = false;            // a send failed for another reason than a full buffer
};

}  // namespace hummbox::net
