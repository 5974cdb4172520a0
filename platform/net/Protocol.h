// Protocol: the frames and messages NetCore exchanges over a Transport.
//
// One transport packet is a frame: a sequence of messages, each
//   u8 type | varint length | body (length bytes)
// A frame holds at most kMaxFrameBytes; one message is at most kMaxMessageBytes.
//
// Bodies (varint = unsigned LE base-128; str = varint length + UTF-8 bytes):
//   client -> host
//     Hello        u16 version, u32 template hash
//     ServerRpc    varint object, varint behaviour, varint slot, arguments
//     SceneLoaded  str scene, u8 mode
//     SyncDone     (empty)
//     Ping         f64 client time
//   host -> client
//     Welcome      varint your id, f64 server time, varint n, n x varint connected ids
//     Refuse       str reason                      (the host then closes the link)
//     Kick         str reason                      (the host then closes the link)
//     PeerJoined   varint id
//     PeerLeft     varint id
//     LoadScene    str scene, u8 mode, u8 sync, varint scene object count
//                  (sync 1 with an empty scene: no load, objects only)
//     LoadDone     u8 sync                         (the spawns of the load came before it)
//     Spawn        varint object, varint owner, u8 flags (1 player, 2 destroy with scene,
//                  4 scene-placed), then varint scene index or str template + 7 x f32 pose,
//                  then varint behaviours, per behaviour: varint slots, per value or list
//                  slot: varint length + its state
//     Despawn      varint object, u8 destroy
//     Change       varint object, varint behaviour, varint slot, the change
//     ClientRpc    varint object, varint behaviour, varint slot, arguments
//     Pong         f64 client time (echoed), f64 server time
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "platform/net/Wire.h"

namespace hummbox::net::protocol {

enum class Msg : std::uint8_t {
  Hello = 1,
  ServerRpc = 2,
  SceneLoaded = 3,
  SyncDone = 4,
  Ping = 5,
  Welcome = 16,
  Refuse = 17,
  Kick = 18,
  PeerJoined = 19,
  PeerLeft = 20,
  LoadScene = 21,
  LoadDone = 22,
  Spawn = 23,
  Despawn = 24,
  Change = 25,
  ClientRpc = 26,
  Pong = 27,
};

inline constexpr std::size_t kMaxMessageBytes = 60 * 1024;
inline constexpr std::size_t kMaxFrameBytes = 64 * 1024;
inline constexpr std::size_t kBatchBytes = 16 * 1024;  // small messages share a frame up to this
inline constexpr std::size_t kMaxNameBytes = 256;      // scene and template names, reasons

enum SpawnFlags : std::uint8_t { kPlayer = 1, kDestroyWithScene = 2, kScenePlaced = 4 };

bool IsKnown(std::uint8_t type);

// Appends one message to a frame.
void AppendMessage(ByteWriter& frame, Msg type, std::span<const std::uint8_t> body);
// Calls `fn` for each message of a frame; throws WireError on malformed framing (unknown type,
// a length past the end, an oversized frame) before calling `fn` for anything after it.
void DecodeFrame(std::span<const std::uint8_t> frame,
                 const std::function<void(Msg, std::span<const std::uint8_t>)>& fn);

// FNV-1a over the template names in order, as exchanged in Hello.
std::uint32_t TemplateHash(std::span<const std::string_view> names);

}  // namespace hummbox::net::protocol
