/*
 * Converts takes between float samples and 16-bit bytes, and cuts the bytes into chunks for
 * sending. Encode and DecodeInto work sample by sample through EncodeSample and DecodeSample.
 * ChunkCount and Chunk must be given the same chunk size to cover the payload exactly once.
 */
#include "match/Pcm16Codec.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Text.h"

namespace hummbox::match {

std::int16_t Pcm16Codec::EncodeSample(float sample) {
  // A NaN would make the conversion below undefined; it carries no sound, so it is silence.
  if (std::isnan(sample)) sample = 0.0f;
  // Clamping first keeps the result within 16 bits. 0.5 scales to 16383.5, a tie that rounds to
  // the even 16384.
  float scaled = std::clamp(sample, -1.0f, 1.0f) * 32767.0f;
  double rounded = engine::text::RoundHalfToEven(static_cast<double>(scaled));
  return static_cast<std::int16_t>(static_cast<std::int32_t>(rounded));
}

float Pcm16Codec::DecodeSample(std::int16_t value) { return static_cast<float>(value) / 32768.0f; }

std::vector<std::uint8_t> Pcm16Codec::Encode(std::span<const float> samples) {
  std::vector<std::uint8_t> out(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Unsigned, so the shift brings in zeros for negative samples too: -1 becomes 0xFFFF.
    auto v = static_cast<std::uint16_t>(EncodeSample(samples[i]));
    out[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    out[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return out;
}

std::optional<std::vector<float>> Pcm16Codec::Decode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2 || bytes.size() % 2 != 0) return std::nullopt;
  std::vector<float> out(bytes.size() / 2);
  DecodeInto(bytes, out);
  return out;
}

bool Pcm16Codec::DecodeInto(std::span<const std::uint8_t> bytes, std::span<float> out) {
  if (bytes.size() % 2 != 0 || out.size() != bytes.size() / 2) return false;
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto v = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    out[i] = DecodeSample(static_cast<std::int16_t>(v));
  }
  return true;
}

std::int64_t Pcm16Codec::ChunkCount(std::size_t length, std::size_t chunkSize) {
  // `chunkSize` must not be zero.
  return static_cast<std::int64_t>((length + chunkSize - 1) / chunkSize);
}

std::span<const std::uint8_t> Pcm16Codec::Chunk(std::span<const std::uint8_t> payload, std::size_t chunkSize,
                                                std::size_t index) {
  // An index past the end gives an empty view. The view points into `payload`, which must outlive
  // it.
  std::size_t begin = std::min(payload.size(), chunkSize * index);
  std::size_t end = std::min(payload.size(), begin + chunkSize);
  return payload.subspan(begin, end - begin);
}

}  // namespace hummbox::match
