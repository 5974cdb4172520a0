// Feeds arbitrary packets to a running host (as client 1's connection) and to a connected
// client (as its host), through the real frame and message decoders. The first byte picks the
// receiver. Nothing may crash, hang or leak; a malformed packet only ends that connection.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/engine/Party.h"
#include "platform/net/LoopbackTransport.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "platform/net/Protocol.h"
#include "platform/net/Wire.h"
#include "tests/platform/net/NetFixture.h"

using namespace hummbox;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  net::test::NetParty p(2);
  p.StartAll();
  p.SpawnPlayers();
  p.Frames(3);
  std::vector<std::uint8_t> packet(data + 1, data + size);
  if (data[0] & 1)
    p.hub->InjectToClient(*p.transports[1], packet);
  else
    p.hub->InjectToHost(p.hub->HostSideHandle(*p.transports[1]), packet);
  p.Frames(3);
  // The decoders alone, for inputs the running layer turns away early.
  try {
    net::protocol::DecodeFrame(packet, [](net::protocol::Msg, std::span<const std::uint8_t> body) {
      net::ByteReader r(body);
      (void)net::WireCodec<net::NullableString>::Read(r);
      (void)net::WireCodec<net::Bytes>::Read(r);
      (void)net::WireCodec<net::FixedText>::Read(r);
    });
  } catch (const net::WireError&) {
  }
  return 0;
}
