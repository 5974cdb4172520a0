/*
 * Walks the headers of a sound file held in memory and returns a claim: a fault, a declared frame
 * count, or neither. Read picks the walk by the expected type, and a file without that type's
 * opening marks gives an empty claim. Each walk tests that the bytes are there before the integer
 * readers index into them, as those do no checking of their own.
 */
#include "platform/audio/AudioContainer.h"

#include <array>
#include <cstring>
#include <map>

#include "platform/audio/AudioDecoder.h"

namespace hummbox::audio {

namespace {

// Little-endian: starts at the last byte, so the bytes 44 AC (hex) give 0xAC44, which is 44100.
std::uint64_t Le(std::span<const std::uint8_t> b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

std::uint32_t Be32(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Also false when the tag would run past the end, so callers may probe positions beyond it.
bool Is(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
  const std::size_t n = std::strlen(tag);
  return at + n <= b.size() && std::memcmp(b.data() + at, tag, n) == 0;
}

ContainerClaim Fault(std::string text) {
  ContainerClaim c;
  c.fault = std::move(text);
  return c;
}

// Integer PCM and IEEE float: the layouts whose bit depth the decoder trusts to size the samples.
constexpr std::uint16_t kPcm = 1, kFloat = 3, kExtensible = 0xFFFE;

// Returns an empty string when no fault is found. `blockAlign` is set for compressed layouts too.
// The caller has made sure that the first 40 bytes of the chunk, or all of a shorter one, are
// present.
std::string CheckFormat(std::span<const std::uint8_t> b, std::size_t at, std::uint64_t length,
                        std::uint16_t& blockAlign) {
  if (length < 16) return "damaged (its format chunk is too short)";
  std::uint16_t tag = static_cast<std::uint16_t>(Le(b, at, 2));
  const auto channels = static_cast<std::uint16_t>(Le(b, at + 2, 2));
  blockAlign = static_cast<std::uint16_t>(Le(b, at + 12, 2));
  const auto bits = static_cast<std::uint16_t>(Le(b, at + 14, 2));
  // The extensible layout keeps the real tag in the first two bytes of its sub-format field, 24
  // bytes in.
  if (tag == kExtensible && length >= 40) tag = static_cast<std::uint16_t>(Le(b, at + 24, 2));
  if (tag != kPcm && tag != kFloat) return "";  // compressed layouts are the decoder's to judge
  // A frame must be exactly its samples: 2 channels of 16 bits need a blockAlign of 2 * 2 = 4.
  const bool known = tag == kPcm ? (bits == 8 || bits == 16 || bits == 24 || bits == 32) : (bits == 32 || bits == 64);
  if (!known || channels == 0 || blockAlign != channels * (bits / 8))
    return "damaged (it declares " + std::to_string(bits) + "-bit samples in " + std::to_string(blockAlign) +
           "-byte frames of " + std::to_string(channels) + " channels)";
  return "";
}

// Ogg's page checksum: CRC-32 with polynomial 0x04C11DB7, no reflection, zero start.
std::uint32_t OggCrc(std::span<const std::uint8_t> page) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = r & 0x80000000u ? (r << 1) ^ 0x04C11DB7u : r << 1;
      t[i] = r;
    }
    return t;
  }();
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const std::uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];  // the checksum field counts as zero
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

}  // namespace

ContainerClaim AudioContainer::Read(std::span<const std::uint8_t> bytes, AudioType type) {
  switch (type) {
    case AudioType::WAV:
      return ReadRiff(bytes);
    case AudioType::OGGVORBIS:
      return ReadOgg(bytes);
    case AudioType::MPEG:
      return ReadMpeg(bytes);
  }
  return {};
}

ContainerClaim AudioContainer::ReadRiff(std::span<const std::uint8_t> b) {
  const bool rf64 = Is(b, 0, "RF64");
  if (!(Is(b, 0, "RIFF") || rf64) || !Is(b, 8, "WAVE")) return {};
  const std::uint64_t size = b.size();
  std::uint64_t dataSize64 = 0;  // RF64 keeps the real sizes in its "ds64" chunk
  std::uint16_t blockAlign = 0;
  for (std::uint64_t at = 12; at + 8 <= size;) {
    std::uint64_t length = Le(b, at + 4, 4);
    const std::uint64_t body = at + 8;
    if (Is(b, at, "ds64") && length >= 16 && body + 16 <= size) dataSize64 = Le(b, body + 8, 8);
    if (Is(b, at, "fmt ")) {
      if (body + std::min<std::uint64_t>(length, 40) > size) return Fault("cut short");
      std::string fault = CheckFormat(b, body, length, blockAlign);
      if (!fault.empty()) return Fault(fault);
    }
    if (Is(b, at, "data")) {
      if (length == 0xFFFFFFFFu) {
        if (!rf64) return {};  // a streamed RIFF of unknown length
        length = dataSize64;
      }
      // `body` is at most `size` here, so the difference cannot wrap, while body + length could
      // with a 64-bit length from ds64.
      if (length > size - body) return Fault("cut short");
      ContainerClaim claim;
      // 176400 bytes in 4-byte frames make 44100. With no format chunk before the data, blockAlign
      // is 0 and no count is declared.
      if (blockAlign > 0) claim.frames = static_cast<std::int64_t>(length / blockAlign);
      return claim;
    }
    if (length > size - body) return Fault("cut short");
    // Chunks start on even offsets: a 5-byte body is followed by one pad byte.
    at = body + length + (length & 1);
  }
  return Fault("cut short");  // no sample data after the header
}

ContainerClaim AudioContainer::ReadOgg(std::span<const std::uint8_t> b) {
  if (!Is(b, 0, "OggS")) return {};
  std::map<std::uint32_t, std::uint32_t> nextSequence;  // per logical stream
  bool ended = false;
  for (std::size_t at = 0; at < b.size();) {
    if (!Is(b, at, "OggS")) return Fault("damaged (stray bytes between its pages)");
    if (at + 27 > b.size()) return Fault("cut short");
    const std::size_t segments = b[at + 26];
    if (at + 27 + segments > b.size()) return Fault("cut short");
    std::size_t length = 27 + segments;
    // The segment table lists the sizes of the body's pieces: two entries of 255 and 10 give a
    // page of 27 + 2 + 265 = 294 bytes.
    for (std::size_t s = 0; s < segments; ++s) length += b[at + 27 + s];
    if (at + length > b.size()) return Fault("cut short");
    const auto page = b.subspan(at, length);
    if (b[at + 4] != 0) return Fault("damaged (an unknown page version)");
    if (OggCrc(page) != static_cast<std::uint32_t>(Le(b, at + 22, 4)))
      return Fault("damaged (a page fails its checksum)");
    const auto serial = static_cast<std::uint32_t>(Le(b, at + 14, 4));
    const auto sequence = static_cast<std::uint32_t>(Le(b, at + 18, 4));
    // The first page seen of a stream may carry any number; from there each page must be one
    // higher, so a gap or a repeat is a fault.
    auto [it, first] = nextSequence.try_emplace(serial, sequence);
    if (!first && it->second != sequence) return Fault("damaged (a page is missing)");
    it->second = sequence + 1;
    // Overwritten on each page, so after the loop it speaks for the file's last page.
    ended = (b[at + 5] & 0x04) != 0;
    at += length;
  }
  if (!ended) return Fault("cut short");
  return {};
}

ContainerClaim AudioContainer::ReadMpeg(std::span<const std::uint8_t> b) {
  std::size_t at = 0;
  // Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so without a footer the audio starts at 267.
  if (Is(b, 0, "ID3") && b.size() >= 10) {
    // A tag's size is four 7-bit bytes; a footer adds ten more.
    at = 10 + (std::size_t{b[6] & 0x7Fu} << 21 | std::size_t{b[7] & 0x7Fu} << 14 | std::size_t{b[8] & 0x7Fu} << 7 |
               std::size_t{b[9] & 0x7Fu});
    if (b[5] & 0x10) at += 10;
  }
  if (at + 4 > b.size() || b[at] != 0xFF || (b[at + 1] & 0xE0) != 0xE0) return {};
  const int version = (b[at + 1] >> 3) & 3;  // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
  const int layer = (b[at + 1] >> 1) & 3;    // 1: Layer III, 2: Layer II, 3: Layer I
  const bool mono = ((b[at + 3] >> 6) & 3) == 3;
  if (version == 1 || layer == 0) return {};
  const int perFrame = layer == 3 ? 384 : layer == 2 || version == 3 ? 1152 : 576;
  const std::size_t sideInfo = version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  ContainerClaim claim;
  // The table sits after the 4-byte frame header and the side information: 36 bytes in for MPEG-1
  // stereo, 21 for mono.
  const std::size_t xing = at + 4 + sideInfo;
  if ((Is(b, xing, "Xing") || Is(b, xing, "Info")) && xing + 16 <= b.size()) {
    const std::uint32_t flags = Be32(b, xing + 4);
    std::size_t field = xing + 8;
    // A field exists only when its flag is set, so the byte count sits four bytes further on when
    // a frame count precedes it. 1000 frames of 1152 samples declare 1152000.
    if (flags & 1) {
      claim.frames = std::int64_t{Be32(b, field)} * perFrame;
      field += 4;
    }
    // The stream's byte count: a file with less than that lost its end.
    if ((flags & 2) && field + 4 <= b.size() && b.size() - at < Be32(b, field)) return Fault("cut short");
  } else if (Is(b, at + 36, "VBRI") && at + 36 + 18 <= b.size())
    claim.frames = std::int64_t{Be32(b, at + 36 + 14)} * perFrame;
  // The encoder's delay and padding come off a whole file's frames: about two frames at most.
  if (claim.frames >= 0) claim.slack = 3 * perFrame;
  return claim;
}

}  // namespace hummbox::audio
