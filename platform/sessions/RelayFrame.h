// RelayFrame: what travels between a room's relay and its host and members, one frame per
// packet of the relay's reliable channel (ENet, every datagram sealed per connection):
//
//   peer -> relay   Hello       u8 1 | u8 version | string room id | string relay token
//   member -> relay ToHost      u8 2 | payload
//   host -> relay   HostSend    u8 3 | u32 LE member (kAllMembers: every member) | payload
//   host -> relay   HostKick    u8 4 | u32 LE member | string reason
//   relay -> peer   Welcome     u8 0x81 | u8 isHost
//   relay -> member FromHost    u8 0x82 | payload
//   relay -> host   FromMember  u8 0x83 | u32 LE member | payload   (the member is the relay's stamp)
//   relay -> host   Joined      u8 0x84 | u32 LE member
//   relay -> host   Left        u8 0x85 | u32 LE member | string reason
//   relay -> peer   Bye         u8 0x86 | string reason            (the relay then ends the link)
//
// Strings are a varint length and bytes. Decoding is strict: an unknown type, a short or long
// frame or an oversized string throws net::WireError.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace hummbox::sessions {

enum class RelayFrameType : std::uint8_t {
  Hello = 1,
  ToHost = 2,
  HostSend = 3,
  HostKick = 4,
  Welcome = 0x81,
  FromHost = 0x82,
  FromMember = 0x83,
  Joined = 0x84,
  Left = 0x85,
  Bye = 0x86,
};

inline constexpr std::uint8_t kRelayVersion = 1;
inline constexpr std::uint32_t kAllMembers = 0xFFFFFFFFu;

struct RelayFrame {
  RelayFrameType type = RelayFrameType::Bye;
  std::uint32_t member = 0;           // HostSend, HostKick, FromMember, Joined, Left
  std::string roomId, token;          // Hello
  std::string reason;                 // HostKick, Left, Bye
  bool isHost = false;                // Welcome
  std::vector<std::uint8_t> payload;  // ToHost, HostSend, FromHost, FromMember
};

std::vector<std::uint8_t> EncodeRelayFrame(const RelayFrame& frame);
RelayFrame DecodeRelayFrame(std::span<const std::uint8_t> bytes);

}  // namespace hummbox::sessions
