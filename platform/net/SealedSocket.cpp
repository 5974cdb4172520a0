#include "platform/net/SealedSocket.h"

#include <poll.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace hummbox::net {
namespace {

constexpr std::uint8_t kHello = 0xA1;
constexpr std::uint8_t kReply = 0xA2;
constexpr std::uint8_t kChallenge = 0xA3;
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHelloBytes = 96;
constexpr std::size_t kReplyBytes = 1 + 32;
constexpr std::size_t kCookieAt = 2 + 32;
constexpr std::size_t kChallengeBytes = 1 + 16;  // u8 kind and the cookie
constexpr double kCookieSeconds = 10;            // a cookie holds for one to two of these
constexpr int kBatch = 256;                      // datagrams read from one socket per Pump

ENetSocket OpenSocket(const ENetAddress& bind) {
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  if (s == ENET_SOCKET_NULL) return s;
  enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
  enet_socket_set_option(s, ENET_SOCKOPT_RCVBUF, 1 << 20);
  enet_socket_set_option(s, ENET_SOCKOPT_SNDBUF, 1 << 20);
  if (enet_socket_bind(s, &bind) != 0) {
    enet_socket_destroy(s);
    return ENET_SOCKET_NULL;
  }
  return s;
}

ENetAddress Loopback() {
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = 0;
  return a;
}

void SendTo(ENetSocket s, const ENetAddress& to, std::span<const std::uint8_t> bytes) {
  ENetBuffer b{};
  b.data = const_cast<std::uint8_t*>(bytes.data());
  b.dataLength = bytes.size();
  enet_socket_send(s, &to, &b, 1);
}

bool Same(const ENetAddress& a, const ENetAddress& b) {
  return a.host == b.host && a.port == b.port;
}

}  // namespace

struct SealedSocket::Lane {
  ENetAddress remote{};
  ENetSocket socket = ENET_SOCKET_NULL;
  ENetAddress local{};
  PublicKey clientKey{};
  std::optional<PacketSeal> seal;  // none on a client until the reply has come
  std::vector<std::uint8_t> reply;
  bool established = false;  // host: a sealed datagram has opened
  Clock::time_point since;

  ~Lane() {
    if (socket != ENET_SOCKET_NULL) enet_socket_destroy(socket);
  }
};

SealedSocket::SealedSocket(SealedSocketLimits limits) : limits_(limits), buffer_(ENET_PROTOCOL_MAXIMUM_MTU + 64) {
  randombytes_buf(cookieSecret_.data(), cookieSecret_.size());  // KeyExchange has started libsodium
}

SealedSocket::~SealedSocket() {
  lanes_.clear();
  if (public_ != ENET_SOCKET_NULL) enet_socket_destroy(public_);
}

bool SealedSocket::Listen(const ENetAddress& bind, const ENetAddress& inner) {
  server_ = true;
  inner_ = inner;
  public_ = OpenSocket(bind);
  if (public_ == ENET_SOCKET_NULL) return false;
  ENetAddress bound{};
  if (enet_socket_get_address(public_, &bound) == 0) boundPort_ = bound.port;
  return true;
}

std::optional<ENetAddress> SealedSocket::Connect(const ENetAddress& remote, const ENetAddress& inner) {
  server_ = false;
  inner_ = inner;
  ENetAddress any{};
  any.host = ENET_HOST_ANY;
  public_ = OpenSocket(any);
  if (public_ == ENET_SOCKET_NULL) return std::nullopt;
  Lane* lane = NewLane(remote);
  if (!lane) return std::nullopt;
  SendHello();
  return lane->local;
}

SealedSocket::Lane* SealedSocket::NewLane(const ENetAddress& remote) {
  auto lane = std::make_unique<Lane>();
  lane->remote = remote;
  lane->socket = OpenSocket(Loopback());
  if (lane->socket == ENET_SOCKET_NULL || enet_socket_get_address(lane->socket, &lane->local) != 0) return nullptr;
  lane->since = Clock::now();
  Lane* out = lane.get();
  lanes_[KeyOf(remote)] = std::move(lane);
  return out;
}

void SealedSocket::SendHello() {
  if (lanes_.empty()) return;
  Lane& lane = *lanes_.begin()->second;
  std::vector<std::uint8_t> hello(kHelloBytes, 0);
  hello[0] = kHello;
  hello[1] = kVersion;
  std::copy(exchange_.Public().begin(), exchange_.Public().end(), hello.begin() + 2);
  std::copy(cookie_.begin(), cookie_.end(), hello.begin() + kCookieAt);
  SendTo(public_, lane.remote, hello);
  nextHello_ =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.helloSeconds));
}

void SealedSocket::Pump() {
  if (public_ == ENET_SOCKET_NULL) return;
  for (int i = 0; i < kBatch; ++i) {
    ENetAddress from{};
    ENetBuffer b{buffer_.data(), buffer_.size()};
    int n = enet_socket_receive(public_, &from, &b, 1);
    if (n <= 0) break;
    FromNetwork(from, std::span(buffer_.data(), static_cast<std::size_t>(n)));
  }
  for (auto& [key, lane] : lanes_) FromEnet(*lane);
  if (!server_ && !lanes_.empty() && !lanes_.begin()->second->seal && Clock::now() >= nextHello_) SendHello();
  Expire();
}

void SealedSocket::FromNetwork(const ENetAddress& from, std::span<const std::uint8_t> datagram) {
  if (datagram.empty()) return;
  if (datagram[0] == kHello && server_) return HostHello(from, datagram);
  auto it = lanes_.find(KeyOf(from));
  if (it == lanes_.end()) {
    ++dropped_;
    return;
  }
  Lane& lane = *it->second;
  if (datagram[0] == kReply && !server_) return ClientReply(datagram);
  if (datagram[0] == kChallenge && !server_) {
    if (lane.seal || datagram.size() != kChallengeBytes) return;
    std::copy_n(datagram.begin() + 1, cookie_.size(), cookie_.begin());
    return SendHello();
  }
  std::optional<std::vector<std::uint8_t>> plain;
  if (lane.seal) plain = lane.seal->Open(datagram);
  if (!plain) {
    ++dropped_;
    return;
  }
  lane.established = true;
  lane.since = Clock::now();
  SendTo(lane.socket, inner_, *plain);
}

void SealedSocket::HostHello(const ENetAddress& from, std::span<const std::uint8_t> datagram) {
  if (datagram.size() != kHelloBytes || datagram[1] != kVersion) {
    ++dropped_;
    return;
  }
  PublicKey clientKey;
  std::copy_n(datagram.begin() + 2, clientKey.size(), clientKey.begin());
  if (auto it = lanes_.find(KeyOf(from)); it != lanes_.end()) {
    // The same hello again (its reply was lost): the same reply. Another key for a lane in use
    // is someone else speaking with this address: ignored.
    if (it->second->clientKey == clientKey)
      SendTo(public_, from, it->second->reply);
    else
      ++dropped_;
    return;
  }
  // A new address first proves that it receives there (a cookie only it was sent), so hellos
  // with forged sources cannot take the pending lanes; nothing is kept until then.
  auto bucket = static_cast<std::uint64_t>(std::chrono::duration<double>(Clock::now().time_since_epoch()).count() /
                                           kCookieSeconds);
  std::span<const std::uint8_t> offered = datagram.subspan(kCookieAt, kCookieBytes);
  if (!std::ranges::equal(offered, Cookie(from, clientKey, bucket)) &&
      !std::ranges::equal(offered, Cookie(from, clientKey, bucket - 1))) {
    std::vector<std::uint8_t> challenge(kChallengeBytes);
    challenge[0] = kChallenge;
    auto cookie = Cookie(from, clientKey, bucket);
    std::copy(cookie.begin(), cookie.end(), challenge.begin() + 1);
    SendTo(public_, from, challenge);
    return;
  }
  std::size_t pending = std::count_if(lanes_.begin(), lanes_.end(), [](auto& l) { return !l.second->established; });
  if (pending >= limits_.maxPending || lanes_.size() >= limits_.maxLanes) {
    ++dropped_;
    return;
  }
  std::optional<SessionKeys> keys = exchange_.HostKeys(clientKey);
  if (!keys) {
    ++dropped_;
    return;
  }
  Lane* lane = NewLane(from);
  if (!lane) return;
  lane->clientKey = clientKey;
  lane->seal.emplace(*keys);
  lane->reply.assign(kReplyBytes, 0);
  lane->reply[0] = kReply;
  std::copy(exchange_.Public().begin(), exchange_.Public().end(), lane->reply.begin() + 1);
  SendTo(public_, from, lane->reply);
}

SealedSocket::CookieBytes SealedSocket::Cookie(const ENetAddress& from, const PublicKey& clientKey,
                                               std::uint64_t bucket) const {
  std::uint8_t input[4 + 2 + 32 + 8];
  std::memcpy(input, &from.host, 4);
  std::memcpy(input + 4, &from.port, 2);
  std::memcpy(input + 6, clientKey.data(), 32);
  std::memcpy(input + 38, &bucket, 8);
  CookieBytes out{};
  crypto_generichash(out.data(), out.size(), input, sizeof input, cookieSecret_.data(), cookieSecret_.size());
  return out;
}

void SealedSocket::ClientReply(std::span<const std::uint8_t> datagram) {
  Lane& lane = *lanes_.begin()->second;
  if (lane.seal || datagram.size() != kReplyBytes) return;
  PublicKey hostKey;
  std::copy_n(datagram.begin() + 1, hostKey.size(), hostKey.begin());
  if (std::optional<SessionKeys> keys = exchange_.ClientKeys(hostKey)) {
    lane.seal.emplace(*keys);
    lane.established = true;
  }
}

void SealedSocket::FromEnet(Lane& lane) {
  for (int i = 0; i < kBatch; ++i) {
    ENetAddress from{};
    ENetBuffer b{buffer_.data(), buffer_.size()};
    int n = enet_socket_receive(lane.socket, &from, &b, 1);
    if (n <= 0) return;
    // Only ENet's own socket may speak on a lane, and nothing leaves before the keys are there.
    if (!Same(from, inner_) || !lane.seal) continue;
    SendTo(public_, lane.remote, lane.seal->Seal(std::span(buffer_.data(), static_cast<std::size_t>(n))));
  }
}

void SealedSocket::Wait(ENetSocket alsoWatch, int ms) {
  std::vector<pollfd> fds;
  fds.reserve(lanes_.size() + 2);
  auto watch = [&](ENetSocket s) {
    if (s != ENET_SOCKET_NULL) fds.push_back({s, POLLIN, 0});
  };
  watch(public_);
  watch(alsoWatch);
  for (auto& [key, lane] : lanes_) watch(lane->socket);
  poll(fds.data(), fds.size(), ms);
}

void SealedSocket::CloseLane(const ENetAddress& laneAddress) {
  if (!server_) return;  // a client's one lane lives as long as the socket
  for (auto it = lanes_.begin(); it != lanes_.end(); ++it)
    if (Same(it->second->local, laneAddress)) {
      lanes_.erase(it);
      return;
    }
}

void SealedSocket::Expire() {
  if (!server_) return;
  auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.pendingSeconds));
  auto now = Clock::now();
  auto idle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.idleSeconds));
  std::erase_if(lanes_, [&](auto& l) { return now - l.second->since > (l.second->established ? idle : limit); });
}

}  // namespace hummbox::net
