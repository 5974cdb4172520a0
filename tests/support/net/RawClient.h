// RawClient: an ENet client (sealed as the game's are, or bare) that a test drives by hand, to
// send what a well-behaved NetCore never would: floods, frames that never end, nothing at all.
// Serviced only when the test calls Service, so it can also stop acknowledging.
#pragma once

#include <enet/enet.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/net/SealedSocket.h"

namespace hummbox::testing {

class RawClient {
 public:
  // Connects to 127.0.0.1:`port` from `from` (another address of loopback stands for another
  // machine); `incomingBandwidth` (bytes/s, 0 = unlimited) is what it announces it can take.
  explicit RawClient(std::uint16_t port, bool sealed = true, enet_uint32 incomingBandwidth = 0,
                     const char* from = "127.0.0.1");
  ~RawClient();
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // Services the link for about `ms` (0: what is there, without waiting), noting connect and disconnect.
  void Service(int ms);
  void Send(std::span<const std::uint8_t> packet);
  // A valid hello for the test party (protocol 6, the "Player" template).
  static std::vector<std::uint8_t> Hello();

  bool connected = false;
  bool disconnected = false;
  std::size_t received = 0;  // packets

 private:
  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  std::unique_ptr<net::SealedSocket> sealed_;
};

}  // namespace hummbox::testing
