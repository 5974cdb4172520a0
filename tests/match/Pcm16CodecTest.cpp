/*
 * These tests pin down how float samples become 16-bit byte pairs, how the pairs turn back into
 * floats, and how a payload is cut into chunks. The two directions use different scales: encoding
 * multiplies by 32767 and decoding divides by 32768, so full scale does not survive a round trip
 * unchanged. Expected values are compared exactly, down to the rounding of ties. The last test
 * follows the path a take goes through, from interleaved samples to bytes and from a payload to
 * chunks that must join up again.
 */
#include "match/Pcm16Codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace hummbox::match {
namespace {

// A float whose product with 32767 (in single precision) is exactly `product`.
float SampleFor(float product) {
  // The division itself may round, so the product is checked. If it missed 2.5 by one step, the
  // case would pass or fail on ordinary rounding and say nothing about ties.
  float s = product / 32767.0f;
  EXPECT_EQ(s * 32767.0f, product) << "test input is not an exact tie";
  return s;
}

TEST(Pcm16Codec, EncodesSamplesAsTheTakePayloadDoes) {
  struct Case {
    const char* what;
    float sample;
    std::uint8_t lo, hi;
  };
  const Case cases[] = {
      {"full scale", 1.0f, 0xFF, 0x7F},
      {"negative full scale never reaches -32768", -1.0f, 0x01, 0x80},
      {"above full scale clamps", 2.0f, 0xFF, 0x7F},
      {"below full scale clamps", -3.0f, 0x01, 0x80},
      {"silence", 0.0f, 0x00, 0x00},
      {"half: 16383.5 rounds to even 16384", 0.5f, 0x00, 0x40},
      {"negative half: -16383.5 rounds to even -16384", -0.5f, 0x00, 0xC0},
      {"tie 2.5 rounds down to 2", SampleFor(2.5f), 0x02, 0x00},
      {"tie 3.5 rounds up to 4", SampleFor(3.5f), 0x04, 0x00},
      {"tie -2.5 rounds to -2", SampleFor(-2.5f), 0xFE, 0xFF},
      // Converting these to an integer unguarded is undefined (the sanitizer build stops on it).
      {"NaN is silence", std::numeric_limits<float>::quiet_NaN(), 0x00, 0x00},
      {"negative NaN is silence", -std::numeric_limits<float>::quiet_NaN(), 0x00, 0x00},
      {"infinity clamps", std::numeric_limits<float>::infinity(), 0xFF, 0x7F},
      {"negative infinity clamps", -std::numeric_limits<float>::infinity(), 0x01, 0x80},
  };
  for (const auto& c : cases) {
    // One sample gives two bytes, low byte first: -1.0 becomes -32767, which is 0x8001 and is
    // stored as 0x01, 0x80.
    auto bytes = Pcm16Codec::Encode(std::vector<float>{c.sample});
    ASSERT_EQ(bytes.size(), 2u) << c.what;
    EXPECT_EQ(bytes[0], c.lo) << c.what;
    EXPECT_EQ(bytes[1], c.hi) << c.what;
  }
}

TEST(Pcm16Codec, DecodesBytePairsAndRefusesBrokenLengths) {
  struct Case {
    std::uint8_t lo, hi;
    float expected;
  };
  // Dividing by 32768 is exact in a float, so plain equality works below. 0x4000 is 16384 and
  // gives 0.5, while the encoder's full scale 0x7FFF comes back just under 1.
  const Case cases[] = {
      {0xFF, 0x7F, 32767.0f / 32768.0f},
      {0x01, 0x80, -32767.0f / 32768.0f},
      {0x00, 0x80, -1.0f},  // 0x8000, which the encoder never writes
      {0x00, 0x40, 0.5f},
      {0x00, 0x00, 0.0f},
  };
  for (const auto& c : cases) {
    auto samples = Pcm16Codec::Decode(std::vector<std::uint8_t>{c.lo, c.hi});
    ASSERT_TRUE(samples.has_value());
    ASSERT_EQ(samples->size(), 1u);
    EXPECT_EQ((*samples)[0], c.expected) << int(c.hi) << ":" << int(c.lo);
  }
  // An empty payload is refused like an odd length; it does not decode to an empty list.
  EXPECT_FALSE(Pcm16Codec::Decode(std::vector<std::uint8_t>{}).has_value());
  EXPECT_FALSE(Pcm16Codec::Decode(std::vector<std::uint8_t>{0x01}).has_value());
  EXPECT_FALSE(Pcm16Codec::Decode(std::vector<std::uint8_t>{0x01, 0x02, 0x03}).has_value());
}

TEST(Pcm16Codec, InterleavedSamplesKeepTheirOrderAndChunksCoverThePayload) {
  std::vector<float> stereo = {1.0f, -1.0f, 0.5f, 0.0f};  // frame 0 (L, R), frame 1 (L, R)
  auto bytes = Pcm16Codec::Encode(stereo);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0xFF, 0x7F, 0x01, 0x80, 0x00, 0x40, 0x00, 0x00}));

  // 30 s of mono at 44100 Hz: 111 chunks of 24000 bytes, the last one 6000.
  std::vector<std::uint8_t> payload(2 * 30 * 44100);
  // The pattern repeats every 256 bytes and 24000 is not a multiple of that, so neighbouring
  // chunks differ and swapping them would break the comparison with the payload.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_EQ(Pcm16Codec::ChunkCount(payload.size(), 24000), 111);
  std::vector<std::uint8_t> joined;
  for (std::size_t k = 0; k < 111; ++k) {
    auto chunk = Pcm16Codec::Chunk(payload, 24000, k);
    EXPECT_EQ(chunk.size(), k == 110 ? 6000u : 24000u);
    joined.insert(joined.end(), chunk.begin(), chunk.end());
  }
  EXPECT_EQ(joined, payload);
  // The count rounds up: an exact fit adds no empty chunk, and a single byte over costs a whole
  // one.
  EXPECT_EQ(Pcm16Codec::ChunkCount(0, 24000), 0);
  EXPECT_EQ(Pcm16Codec::ChunkCount(24000, 24000), 1);
  EXPECT_EQ(Pcm16Codec::ChunkCount(24001, 24000), 2);
}

}  // namespace
}  // namespace hummbox::match
