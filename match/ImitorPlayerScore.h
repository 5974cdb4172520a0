// ImitorPlayerScore: one player's likes and dislikes over a match, as the voting manager's
// replicated score list carries it. On the wire: PlayerIndex, Likes, Dislikes, each a whole
// 4-byte little-endian int32 (12 bytes per record).
#pragma once

#include <cstdint>

#include "platform/net/Wire.h"

namespace hummbox::match {

struct ImitorPlayerScore {
  std::int32_t PlayerIndex = 0;
  std::int32_t Likes = 0;
  std::int32_t Dislikes = 0;

  void Serialize(net::ByteWriter& w) const {
    w.WriteI32LE(PlayerIndex);
    w.WriteI32LE(Likes);
    w.WriteI32LE(Dislikes);
  }
  static ImitorPlayerScore Deserialize(net::ByteReader& r) {
    ImitorPlayerScore s;
    s.PlayerIndex = r.ReadI32LE();
    s.Likes = r.ReadI32LE();
    s.Dislikes = r.ReadI32LE();
    return s;
  }
  friend bool operator==(const ImitorPlayerScore&, const ImitorPlayerScore&) = default;
};

}  // namespace hummbox::match
