#include "tests/support/net/RawClient.h"

#include <chrono>
#include <string_view>

#include "platform/net/Protocol.h"

namespace hummbox::testing {

RawClient::RawClient(std::uint16_t port, bool sealed, enet_uint32 incomingBandwidth, const char* from) {
  enet_initialize();
  ENetAddress local{};
  enet_address_set_host_ip(&local, from);
  host_ = enet_host_create(&local, 1, 1, incomingBandwidth, 0);
  ENetAddress remote{};
  enet_address_set_host_ip(&remote, "127.0.0.1");
  remote.port = port;
  if (sealed) {
    sealed_ = std::make_unique<net::SealedSocket>();
    sealed_->Connect(host_->socket, remote);
  }
  peer_ = enet_host_connect(host_, &remote, 1, 0);
}

RawClient::~RawClient() {
  sealed_.reset();  // leaves the socket before it closes
  enet_host_destroy(host_);
}

void RawClient::Service(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  do {
    ENetEvent ev;
    while (enet_host_service(host_, &ev, 0) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) connected = true;
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        ++received;
        enet_packet_destroy(ev.packet);
      }
    }
    if (sealed_) {
      sealed_->Pump();  // sends what the servicing sealed
      enet_uint32 wait = ENET_SOCKET_WAIT_RECEIVE;
      enet_socket_wait(host_->socket, &wait, ms > 0 ? 1 : 0);
    } else {
      enet_host_service(host_, nullptr, ms > 0 ? 1 : 0);
    }
  } while (std::chrono::steady_clock::now() < end);
}

void RawClient::Send(std::span<const std::uint8_t> packet) {
  enet_peer_send(peer_, 0, enet_packet_create(packet.data(), packet.size(), ENET_PACKET_FLAG_RELIABLE));
}

std::vector<std::uint8_t> RawClient::Hello() {
  net::ByteWriter body;
  body.WriteU16LE(6);
  std::string_view names[] = {"Player"};
  body.WriteU32LE(net::protocol::TemplateHash(names));
  net::ByteWriter frame;
  net::protocol::AppendMessage(frame, net::protocol::Msg::Hello, body.data());
  return frame.Take();
}

}  // namespace hummbox::testing
