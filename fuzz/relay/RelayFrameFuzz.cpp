// Relay frames from anyone on the network: decoding refuses or reads them whole, never crashes,
// and what it reads survives encoding and decoding again unchanged.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "platform/net/Wire.h"
#include "platform/sessions/RelayFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  hummbox::sessions::RelayFrame frame;
  try {
    frame = hummbox::sessions::DecodeRelayFrame(std::span<const std::uint8_t>(data, size));
  } catch (const hummbox::net::WireError&) {
    return 0;
  }
  auto bytes = hummbox::sessions::EncodeRelayFrame(frame);
  auto again = hummbox::sessions::DecodeRelayFrame(bytes);
  if (again.type != frame.type || again.member != frame.member || again.roomId != frame.roomId ||
      again.token != frame.token || again.reason != frame.reason || again.isHost != frame.isHost ||
      again.payload != frame.payload)
    std::abort();
  return 0;
}
