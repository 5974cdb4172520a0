// Datagrams from anyone on the network, read where ENet's socket is sealed: a host and a client
// on loopback that have done their key exchange, and a stranger. Whatever arrives, nothing opens
// that the other end did not seal, nothing larger than ENet's buffer is written, and what one end
// seals the other opens unchanged, once.
//
// First byte: bits 0-1 the route (client to host, stranger to host, host to client, a seal's
// round trip), bit 2 pads the datagram to around the largest size a seal reads (the rest of the
// byte picks how far below or above it).
#include <enet/enet.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "platform/net/KeyExchange.h"
#include "platform/net/PacketSeal.h"
#include "platform/net/SealedSocket.h"

using namespace hummbox::net;

namespace {

ENetSocket Bound(ENetAddress& address) {
  ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = 0;
  enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
  if (s == ENET_SOCKET_NULL || enet_socket_bind(s, &address) != 0 || enet_socket_get_address(s, &address) != 0)
    std::abort();
  return s;
}

struct Party {
  ENetAddress hostAddress{}, clientAddress{}, strangerAddress{};
  ENetSocket hostSocket = Bound(hostAddress);
  ENetSocket clientSocket = Bound(clientAddress);
  ENetSocket strangerSocket = Bound(strangerAddress);
  SealedSocket host;
  SealedSocket client;
  std::array<std::uint8_t, ENET_PROTOCOL_MAXIMUM_MTU> buffer{};

  Party() {
    if (!host.Listen(hostSocket) || !client.Connect(clientSocket, hostAddress)) std::abort();
    // Hello, challenge, hello with the cookie, reply; then one sealed datagram makes the lane.
    for (int i = 0; i < 4; ++i) {
      Read(host);
      Read(client);
    }
    const std::uint8_t ping[] = {1, 2, 3};
    if (ReachesHost(ping) != 3) std::abort();
  }

  int Read(SealedSocket& at) {
    ENetAddress from{};
    ENetBuffer b{buffer.data(), buffer.size()};
    // Loopback delivers before the send returns; a second try is only for safety.
    for (int i = 0; i < 2; ++i) {
      int n = at.Receive(from, &b, 1);
      if (n != 0) return n;
    }
    return 0;
  }

  int ReachesHost(std::span<const std::uint8_t> plain) {
    ENetBuffer b{const_cast<std::uint8_t*>(plain.data()), plain.size()};
    client.Send(hostAddress, &b, 1);
    client.Pump();
    return Read(host);
  }
};

// Straight onto the wire: enet_socket_send would seal it on the sealed sockets.
void SendRaw(ENetSocket from, const ENetAddress& to, std::span<const std::uint8_t> bytes) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = to.host;
  address.sin_port = htons(to.port);
  sendto(from, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// Nothing that arrives unsealed by the other end opens.
void MustNotOpen(Party& p, SealedSocket& at, ENetSocket from, const ENetAddress& to, std::span<const std::uint8_t> d) {
  SendRaw(from, to, d);
  if (p.Read(at) > 0) std::abort();
}

void RoundTrip(std::span<const std::uint8_t> plain) {
  static KeyExchange a, b;
  static SessionKeys hostKeys = *a.HostKeys(b.Public()), clientKeys = *b.ClientKeys(a.Public());
  PacketSeal sealer(clientKeys), opener(hostKeys);
  std::vector<std::uint8_t> sealed = sealer.Seal(plain);
  std::vector<std::uint8_t> out(plain.size());
  auto n = opener.OpenInto(sealed, out);
  if (!n || *n != plain.size() || !std::equal(plain.begin(), plain.end(), out.begin())) std::abort();
  if (opener.OpenInto(sealed, out)) std::abort();  // a replay
  sealed[plain.size() % sealed.size()] ^= 0x40;
  PacketSeal fresh(hostKeys);
  if (fresh.Open(sealed)) std::abort();  // changed on the way
  if (plain.empty()) return;
  std::vector<std::uint8_t> small(plain.size() - 1);
  PacketSeal another(hostKeys);
  sealed[plain.size() % sealed.size()] ^= 0x40;
  if (another.OpenInto(sealed, small)) std::abort();  // no room
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (sodium_init() < 0 || enet_initialize() != 0) std::abort();
  static Party party;
  std::vector<std::uint8_t> datagram(data + 1, data + size);
  if (data[0] & 4) datagram.resize(SealedSocket::kMaxDatagramBytes - 16 + (data[0] >> 3), 0x5d);
  switch (data[0] & 3) {
    case 0:
      MustNotOpen(party, party.host, party.clientSocket, party.hostAddress, datagram);
      break;
    case 1:
      MustNotOpen(party, party.host, party.strangerSocket, party.hostAddress, datagram);
      break;
    case 2:
      MustNotOpen(party, party.client, party.hostSocket, party.clientAddress, datagram);
      break;
    default:
      RoundTrip(datagram);
      break;
  }
  // The real ends still talk.
  const std::uint8_t ping[] = {4, 5};
  if (party.ReachesHost(ping) != 2) std::abort();
  return 0;
}
