/*
 * Turns relay frames into bytes and back. Both directions ask the same three predicates which
 * fields a type carries and go through them in the same order, so a new field or type has to be
 * added to both sides alike.
 */
#include "platform/sessions/RelayFrame.h"

#include "platform/net/Wire.h"

namespace hummbox::sessions {
namespace {

constexpr std::size_t kMaxIdBytes = 64;
constexpr std::size_t kMaxTokenBytes = 128;
constexpr std::size_t kMaxReasonBytes = 128;

using T = RelayFrameType;

bool HasMember(T t) {
  return t == T::HostSend || t == T::HostKick || t == T::FromMember || t == T::Joined || t == T::Left;
}
bool HasPayload(T t) {
  return t == T::ToHost || t == T::HostSend || t == T::FromHost || t == T::FromMember;
}
bool HasReason(T t) {
  return t == T::HostKick || t == T::Left || t == T::Bye;
}

}  // namespace

std::vector<std::uint8_t> EncodeRelayFrame(const RelayFrame& f) {
  net::ByteWriter w;
  w.WriteU8(static_cast<std::uint8_t>(f.type));
  if (f.type == T::Hello) {
    w.WriteU8(kRelayVersion);
    w.WriteString(f.roomId);
    w.WriteString(f.token);
  }
  if (f.type == T::Welcome) w.WriteBool(f.isHost);
  if (HasMember(f.type)) w.WriteU32LE(f.member);
  // Cut to the limit the decoder enforces, since a longer reason would make the receiver reject
  // the whole frame. A HostKick of member 7 with no reason is 04 07 00 00 00 00: type, member,
  // length 0.
  if (HasReason(f.type)) w.WriteString(f.reason.substr(0, kMaxReasonBytes));
  if (HasPayload(f.type)) w.WriteRaw(f.payload);
  return w.Take();
}

RelayFrame DecodeRelayFrame(std::span<const std::uint8_t> bytes) {
  net::ByteReader r(bytes);
  RelayFrame f;
  std::uint8_t type = r.ReadU8();
  // The cast accepts any byte, so the switch is what keeps unlisted values out.
  switch (static_cast<T>(type)) {
    case T::Hello:
    case T::ToHost:
    case T::HostSend:
    case T::HostKick:
    case T::Welcome:
    case T::FromHost:
    case T::FromMember:
    case T::Joined:
    case T::Left:
    case T::Bye:
      break;
    default:
      throw net::WireError("unknown relay frame");
  }
  f.type = static_cast<T>(type);
  if (f.type == T::Hello) {
    if (r.ReadU8() != kRelayVersion) throw net::WireError("relay version mismatch");
    f.roomId = r.ReadString(kMaxIdBytes);
    f.token = r.ReadString(kMaxTokenBytes);
  }
  if (f.type == T::Welcome) f.isHost = r.ReadBool();
  if (HasMember(f.type)) f.member = r.ReadU32LE();
  if (HasReason(f.type)) f.reason = r.ReadString(kMaxReasonBytes);
  // The payload has no length of its own: it is whatever remains, and so must come last.
  if (HasPayload(f.type)) {
    auto rest = r.ReadRaw(r.remaining());
    f.payload.assign(rest.begin(), rest.end());
  }
  // Catches surplus bytes, such as a sixth byte on a Joined frame, which has five.
  r.ExpectEnd();
  return f;
}

}  // namespace hummbox::sessions
