/*
 * Writes and reads the type, length and body framing, and hashes template names.
 */
#include "platform/net/Protocol.h"

namespace hummbox::net::protocol {

// Must follow Msg when a value is added; 6 to 15 lie between the ranges and are refused.
bool IsKnown(std::uint8_t t) { return (t >= 1 && t <= 5) || (t >= 16 && t <= 27); }

void AppendMessage(ByteWriter& frame, Msg type, std::span<const std::uint8_t> body) {
  frame.WriteU8(static_cast<std::uint8_t>(type));
  frame.WriteVarU64(body.size());
  frame.WriteRaw(body);
}

void DecodeFrame(std::span<const std::uint8_t> frame,
                 const std::function<void(Msg, std::span<const std::uint8_t>)>& fn) {
  if (frame.size() > kMaxFrameBytes) throw WireError("frame too large");
  if (frame.empty()) throw WireError("empty frame");
  ByteReader r(frame);
  while (!r.AtEnd()) {
    std::uint8_t type = r.ReadU8();
    if (!IsKnown(type)) throw WireError("unknown message type");
    std::size_t n = r.ReadLength();
    // Needed beside the frame limit: a 61 KiB body fits a 64 KiB frame.
    if (n > kMaxMessageBytes) throw WireError("message too large");
    fn(static_cast<Msg>(type), r.ReadRaw(n));
  }
}

std::uint32_t TemplateHash(std::span<const std::string_view> names) {
  std::uint32_t h = 2166136261u;
  auto mix = [&](std::uint8_t b) { h = (h ^ b) * 16777619u; };
  for (auto n : names) {
    for (char c : n) mix(static_cast<std::uint8_t>(c));
    // The zero byte ends each name, so "ab", "c" and "a", "bc" feed different bytes.
    mix(0);
  }
  return h;
}

}  // namespace hummbox::net::protocol
