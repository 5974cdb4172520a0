#include "platform/net/SealedSocket.h"

#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/net/EnetSocketShim.h"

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
constexpr int kBatch = 256;                      // datagrams dropped or answered per Receive

sockaddr_in SocketAddress(const ENetAddress& a) {
  sockaddr_in s{};
  s.sin_family = AF_INET;
  s.sin_addr.s_addr = a.host;
  s.sin_port = htons(a.port);
  return s;
}

}  // namespace

struct SealedSocket::Lane {
  ENetAddress remote{};
  PublicKey clientKey{};
  std::optional<PacketSeal> seal;  // none on a client until the reply has come
  std::vector<std::uint8_t> reply;
  bool established = false;  // host: a sealed datagram has opened
  bool welcomed = false;     // host: the game has let it in
  Clock::time_point since;
};

// Slot i's message always names its own address and datagram; a datagram only fills them in.
struct SealedSocket::Outgoing {
  std::array<std::array<std::uint8_t, kMaxDatagramBytes>, kSendBatch> datagrams{};
  std::array<sockaddr_in, kSendBatch> to{};
  std::array<iovec, kSendBatch> parts{};
  std::array<mmsghdr, kSendBatch> messages{};
  std::size_t count = 0;

  Outgoing() {
    for (std::size_t i = 0; i < kSendBatch; ++i) {
      parts[i].iov_base = datagrams[i].data();
      messages[i].msg_hdr.msg_name = &to[i];
      messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
  }
};

// Datagrams read by one recvmmsg, each into a slot one byte larger than any sealed datagram, so
// that a larger one shows (truncated). `next` is the first not yet handed on.
struct SealedSocket::Incoming {
  std::array<std::array<std::uint8_t, kMaxDatagramBytes + 1>, kReceiveBatch> datagrams{};
  std::array<sockaddr_in, kReceiveBatch> from{};
  std::array<iovec, kReceiveBatch> parts{};
  std::array<mmsghdr, kReceiveBatch> messages{};
  std::size_t count = 0, next = 0;
  bool drained = true;  // the last read took less than a batch

  // Reads what waits, up to a batch: false when nothing did (`error` then says whether the
  // socket failed).
  bool Fill(int socket, bool& error) {
    for (std::size_t i = 0; i < kReceiveBatch; ++i) {
      parts[i] = {datagrams[i].data(), datagrams[i].size()};
      messages[i].msg_hdr = {};
      messages[i].msg_hdr.msg_name = &from[i];
      messages[i].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    int n = recvmmsg(socket, messages.data(), kReceiveBatch, MSG_DONTWAIT, nullptr);
    next = 0;
    count = n > 0 ? static_cast<std::size_t>(n) : 0;
    drained = count < kReceiveBatch;
    error = n < 0 && errno != EWOULDBLOCK && errno != EAGAIN;
    return n > 0;
  }
};

SealedSocket::SealedSocket(SealedSocketLimits limits)
    : limits_(limits),
      admission_(limits.admission),
      out_(std::make_unique<Outgoing>()),
      in_(std::make_unique<Incoming>()) {
  randombytes_buf(cookieSecret_.data(), cookieSecret_.size());  // KeyExchange has started libsodium
}

SealedSocket::~SealedSocket() {
  if (socket_ != ENET_SOCKET_NULL) UnsealSocket(socket_);
}

bool SealedSocket::Attach(ENetSocket socket) {
  if (socket == ENET_SOCKET_NULL || socket_ != ENET_SOCKET_NULL || !SealSocket(socket, *this)) return false;
  socket_ = socket;
  return true;
}

bool SealedSocket::Listen(ENetSocket socket) {
  server_ = true;
  return Attach(socket);
}

bool SealedSocket::Connect(ENetSocket socket, const ENetAddress& remote) {
  server_ = false;
  if (!Attach(socket) || !NewLane(remote)) return false;
  SendHello();
  return true;
}

SealedSocket::Lane* SealedSocket::NewLane(const ENetAddress& remote) {
  auto lane = std::make_unique<Lane>();
  lane->remote = remote;
  lane->since = Clock::now();
  Lane* out = lane.get();
  lanes_[KeyOf(remote)] = std::move(lane);
  return out;
}

int SealedSocket::SendTo(const ENetAddress& to, std::span<const std::uint8_t> bytes) {
  sockaddr_in address = SocketAddress(to);
  ssize_t n = sendto(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
                     sizeof address);
  if (n >= 0) return static_cast<int>(n);
  return errno == EWOULDBLOCK || errno == EAGAIN ? 0 : -1;
}

void SealedSocket::SendHello() {
  if (lanes_.empty()) return;
  Lane& lane = *lanes_.begin()->second;
  std::vector<std::uint8_t> hello(kHelloBytes, 0);
  hello[0] = kHello;
  hello[1] = kVersion;
  std::copy(exchange_.Public().begin(), exchange_.Public().end(), hello.begin() + 2);
  std::copy(cookie_.begin(), cookie_.end(), hello.begin() + kCookieAt);
  SendTo(lane.remote, hello);
  nextHello_ =
      Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.helloSeconds));
}

void SealedSocket::Pump() {
  if (socket_ == ENET_SOCKET_NULL) return;
  Flush();
  if (!server_ && !lanes_.empty() && !lanes_.begin()->second->seal && Clock::now() >= nextHello_) SendHello();
  Expire();
}

int SealedSocket::Send(const ENetAddress& to, const ENetBuffer* buffers, std::size_t count) {
  if (failed_) return -1;
  std::size_t size = 0;
  for (std::size_t i = 0; i < count; ++i) size += buffers[i].dataLength;
  if (size > ENET_PROTOCOL_MAXIMUM_MTU) return -1;  // ENet never builds one this large
  auto it = lanes_.find(KeyOf(to));
  if (it == lanes_.end() || !it->second->seal) return static_cast<int>(size);
  // ENet's pieces are gathered straight into the datagram's slot and sealed there.
  Outgoing& out = *out_;
  std::size_t i = out.count++;
  std::uint8_t* at = out.datagrams[i].data() + PacketSeal::kHeaderBytes;
  for (std::size_t b = 0; b < count; ++b) {
    if (buffers[b].dataLength == 0) continue;
    std::memcpy(at, buffers[b].data, buffers[b].dataLength);
    at += buffers[b].dataLength;
  }
  std::size_t sealed = it->second->seal->SealInPlace(out.datagrams[i], size);
  out.to[i] = SocketAddress(to);
  out.parts[i].iov_len = sealed;
  if (out.count == kSendBatch) Flush();
  return static_cast<int>(sealed);
}

void SealedSocket::Flush() {
  Outgoing& out = *out_;
  std::size_t sent = 0;
  while (sent < out.count) {
    int n = sendmmsg(socket_, out.messages.data() + sent, static_cast<unsigned>(out.count - sent), MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    // A full buffer loses the rest, as the network would; anything else is the socket failing,
    // which the next Send tells ENet. Either way that datagram is passed over.
    if (n < 0 && errno != EWOULDBLOCK && errno != EAGAIN && errno != ENOBUFS) failed_ = true;
    if (n < 0 && (errno == EWOULDBLOCK || errno == EAGAIN)) break;
    ++sent;
  }
  out.count = 0;
}

bool SealedSocket::Buffered() const {
  return in_->next < in_->count;
}

bool SealedSocket::Drained() const {
  return in_->drained;
}

int SealedSocket::Receive(ENetAddress& from, ENetBuffer* buffers, std::size_t count) {
  if (count == 0) return 0;
  std::span<std::uint8_t> plain(static_cast<std::uint8_t*>(buffers[0].data), buffers[0].dataLength);
  Incoming& in = *in_;
  for (int i = 0; i < kBatch; ++i) {
    bool error = false;
    if (in.next == in.count) {
      if (!in.Fill(socket_, error)) return error ? -1 : 0;
      read_ += in.count;
    }
    std::size_t k = in.next++;
    const msghdr& header = in.messages[k].msg_hdr;
    std::size_t n = in.messages[k].msg_len;
    const sockaddr_in& address = in.from[k];
    // A datagram larger than any sealed one fills its slot (or is cut short): dropped unread.
    if (n > kMaxDatagramBytes || (header.msg_flags & MSG_TRUNC) || address.sin_family != AF_INET) {
      ++dropped_;
      continue;
    }
    from.host = address.sin_addr.s_addr;
    from.port = ntohs(address.sin_port);
    if (auto opened = FromNetwork(from, std::span(in.datagrams[k].data(), n), plain)) return static_cast<int>(*opened);
  }
  return 0;
}

std::optional<std::size_t> SealedSocket::FromNetwork(const ENetAddress& from, std::span<const std::uint8_t> datagram,
                                                     std::span<std::uint8_t> plain) {
  if (datagram.empty()) {
    ++dropped_;
    return std::nullopt;
  }
  if (datagram[0] == kHello && server_) {
    HostHello(from, datagram);
    return std::nullopt;
  }
  auto it = lanes_.find(KeyOf(from));
  if (it == lanes_.end()) {
    ++dropped_;
    return std::nullopt;
  }
  Lane& lane = *it->second;
  if (datagram[0] == kReply && !server_) {
    ClientReply(datagram);
    return std::nullopt;
  }
  if (datagram[0] == kChallenge && !server_) {
    if (!lane.seal && datagram.size() == kChallengeBytes) {
      std::copy_n(datagram.begin() + 1, cookie_.size(), cookie_.begin());
      SendHello();
    }
    return std::nullopt;
  }
  std::optional<std::size_t> opened;
  if (lane.seal) opened = lane.seal->OpenInto(datagram, plain);
  if (!opened) {
    ++dropped_;
    return std::nullopt;
  }
  lane.established = true;
  lane.since = Clock::now();
  return opened;
}

void SealedSocket::HostHello(const ENetAddress& from, std::span<const std::uint8_t> datagram) {
  // Metered before anything keyed is done with it: a storm costs a table look-up per datagram.
  if (datagram.size() != kHelloBytes || datagram[1] != kVersion || !admission_.AllowHello(from, Clock::now())) {
    ++dropped_;
    return;
  }
  PublicKey clientKey;
  std::copy_n(datagram.begin() + 2, clientKey.size(), clientKey.begin());
  if (auto it = lanes_.find(KeyOf(from)); it != lanes_.end()) {
    // The same hello again (its reply was lost): the same reply. Another key for a lane in use
    // is someone else speaking with this address: ignored.
    if (it->second->clientKey == clientKey)
      SendTo(from, it->second->reply);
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
    std::array<std::uint8_t, kChallengeBytes> challenge{kChallenge};
    auto cookie = Cookie(from, clientKey, bucket);
    std::copy(cookie.begin(), cookie.end(), challenge.begin() + 1);
    SendTo(from, challenge);
    return;
  }
  // A cookie refused for want of room stays good for the next try; one that made a lane never
  // makes another (a lane that went silent is not had again at once).
  if (!RoomFor(from) || !admission_.FirstUse(offered.first<kCookieBytes>(), Clock::now())) {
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
  SendTo(from, lane->reply);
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

bool SealedSocket::RoomFor(const ENetAddress& from) const {
  std::size_t pending = 0, address = 0, prefix = 0;
  std::uint32_t network = AdmissionLimiter::PrefixOf(from.host);
  for (const auto& [key, lane] : lanes_) {
    if (!lane->established) ++pending;
    if (lane->welcomed) continue;
    if (lane->remote.host == from.host) ++address;
    if (AdmissionLimiter::PrefixOf(lane->remote.host) == network) ++prefix;
  }
  const AdmissionLimits& share = admission_.limits();
  return pending < limits_.maxPending && lanes_.size() < limits_.maxLanes && address < share.lanesPerAddress &&
         prefix < share.lanesPerPrefix;
}

void SealedSocket::Welcome(const ENetAddress& remote) {
  if (auto it = lanes_.find(KeyOf(remote)); it != lanes_.end()) it->second->welcomed = true;
}

bool SealedSocket::Ready() const {
  return !server_ && !lanes_.empty() && lanes_.begin()->second->seal.has_value();
}

void SealedSocket::CloseLane(const ENetAddress& remote) {
  if (!server_) return;  // a client's one lane lives as long as the socket
  lanes_.erase(KeyOf(remote));
}

void SealedSocket::Expire() {
  if (!server_) return;
  auto limit = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.pendingSeconds));
  auto now = Clock::now();
  auto idle = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limits_.idleSeconds));
  std::erase_if(lanes_, [&](auto& l) { return now - l.second->since > (l.second->established ? idle : limit); });
}

}  // namespace hummbox::net
