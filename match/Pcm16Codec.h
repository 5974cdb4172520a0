// Pcm16Codec: the take payload. A take travels as raw signed 16-bit little-endian samples,
// interleaved by channel, with no header and no padding; channel count, rate and frame count
// travel beside it. The payload is cut into chunks of a fixed size, the last one shorter.
//
// Encoding clamps to [-1, 1], scales by 32767 in single precision and rounds halves to even, so
// it never produces -32768; decoding divides by 32768, so 1.0 comes back as 32767/32768.
//
// Needs: nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace hummbox::match {

class Pcm16Codec {
 public:
  static std::int16_t EncodeSample(float sample);
  static float DecodeSample(std::int16_t value);

  // Two bytes per sample, low byte first.
  static std::vector<std::uint8_t> Encode(std::span<const float> samples);
  // One sample per byte pair; none for fewer than 2 bytes or an odd count.
  static std::optional<std::vector<float>> Decode(std::span<const std::uint8_t> bytes);
  // Decodes into `out`, which must hold exactly bytes.size() / 2 samples; false (and `out`
  // untouched) when it does not or the bytes are not whole pairs.
  static bool DecodeInto(std::span<const std::uint8_t> bytes, std::span<float> out);

  // ceil(length / chunkSize); 0 for an empty payload.
  static std::int64_t ChunkCount(std::size_t length, std::size_t chunkSize);
  // Chunk `index` of a payload: bytes chunkSize*index up to min(length, chunkSize*(index+1)).
  static std::span<const std::uint8_t> Chunk(std::span<const std::uint8_t> payload, std::size_t chunkSize,
                                             std::size_t index);
};

}  // namespace hummbox::match
