/*
 * Turns integers, strings and nullable values into bytes and back. Writers append to one growing
 * buffer, while each read ends in ReadRaw, which checks the bytes left before it moves the cursor,
 * so a short packet ends in WireError. Nothing in the bytes names a type, so a codec's Read must
 * take its fields in exactly the order and widths its Write used.
 */
#include "platform/net/Wire.h"

namespace hummbox::net {

void ByteWriter::WriteU16LE(std::uint16_t v) {
  WriteU8(static_cast<std::uint8_t>(v));
  WriteU8(static_cast<std::uint8_t>(v >> 8));
}
void ByteWriter::WriteU32LE(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) WriteU8(static_cast<std::uint8_t>(v >> (8 * i)));
}
void ByteWriter::WriteU64LE(std::uint64_t v) {
  for (int i = 0; i < 8; ++i) WriteU8(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Seven bits per byte, lowest group first, with the top bit set on all but the last byte. 300
// gives AC 02: its low seven bits are 2C, plus 80, and 300 >> 7 is 2.
void ByteWriter::WriteVarU64(std::uint64_t v) {
  while (v >= 0x80) {
    WriteU8(static_cast<std::uint8_t>(v | 0x80));
    v >>= 7;
  }
  WriteU8(static_cast<std::uint8_t>(v));
}
void ByteWriter::WriteVarI32(std::int32_t v) {
  // Zig-zag on the unsigned value, so that INT32_MIN needs no signed overflow.
  auto u = static_cast<std::uint32_t>(v);
  // Small magnitudes of either sign stay short: 0, -1, 1, -2 become 0, 1, 2, 3, and INT32_MIN
  // becomes FFFFFFFF, five bytes.
  std::uint32_t zz = (u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u);
  WriteVarU64(zz);
}
void ByteWriter::WriteRaw(std::span<const std::uint8_t> bytes) { buf_.insert(buf_.end(), bytes.begin(), bytes.end()); }
void ByteWriter::WriteString(std::string_view s) {
  WriteVarU64(s.size());
  WriteRaw({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// The returned span views the packet and copies nothing, so it must not outlive the bytes the
// reader was given.
std::span<const std::uint8_t> ByteReader::ReadRaw(std::size_t n) {
  // Comparing with what remains, and not pos_ + n with the size, keeps a huge n from wrapping
  // round.
  if (n > remaining()) throw WireError("truncated");
  auto out = bytes_.subspan(pos_, n);
  pos_ += n;
  return out;
}
std::uint8_t ByteReader::ReadU8() { return ReadRaw(1)[0]; }
std::uint16_t ByteReader::ReadU16LE() {
  auto b = ReadRaw(2);
  return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
std::uint32_t ByteReader::ReadU32LE() {
  auto b = ReadRaw(4);
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}
std::uint64_t ByteReader::ReadU64LE() {
  auto b = ReadRaw(8);
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | b[i];
  return v;
}
bool ByteReader::ReadBool() {
  std::uint8_t b = ReadU8();
  if (b > 1) throw WireError("bad bool");
  return b == 1;
}
std::uint64_t ByteReader::ReadVarU64() {
  std::uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    std::uint8_t b = ReadU8();
    // The tenth byte can supply only bit 63; a value above 1 would lose bits or ask for an
    // eleventh byte.
    if (shift == 63 && b > 1) throw WireError("varint overflow");
    v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return v;
  }
  throw WireError("varint too long");
}
std::int32_t ByteReader::ReadVarI32() {
  std::uint64_t zz = ReadVarU64();
  if (zz > 0xFFFFFFFFull) throw WireError("int32 out of range");
  auto u = static_cast<std::uint32_t>(zz);
  // Undoes the zig-zag: 3 is odd, so 3 >> 1 = 1 is XORed with all ones, which gives -2.
  return static_cast<std::int32_t>((u >> 1) ^ (0u - (u & 1u)));
}
std::size_t ByteReader::ReadLength(std::size_t itemSize) {
  std::uint64_t n = ReadVarU64();
  if (itemSize == 0) itemSize = 1;
  // Dividing avoids the overflow n * itemSize could have. With 10 bytes left and 4-byte items, 10
  // / 4 = 2, so a count of 3 is refused.
  if (n > remaining() / itemSize) throw WireError("length exceeds packet");
  return static_cast<std::size_t>(n);
}
std::string ByteReader::ReadString(std::size_t maxBytes) {
  std::size_t n = ReadLength();
  if (n > maxBytes) throw WireError("string too long");
  auto b = ReadRaw(n);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}
void ByteReader::ExpectEnd() const {
  if (!AtEnd()) throw WireError("trailing bytes");
}

void WireCodec<FixedText>::Write(ByteWriter& w, const FixedText& v) {
  w.WriteU8(static_cast<std::uint8_t>(v.size()));
  w.WriteRaw({reinterpret_cast<const std::uint8_t*>(v.str().data()), v.size()});
}
FixedText WireCodec<FixedText>::Read(ByteReader& r) {
  std::size_t n = r.ReadU8();
  if (n > FixedText::kCapacity) throw WireError("fixed text too long");
  auto b = r.ReadRaw(n);
  return FixedText(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

void WireCodec<Bytes>::Write(ByteWriter& w, const Bytes& v) {
  // Absent is the single byte 0, and empty is 1 followed by length 0, so the two stay distinct.
  w.WriteBool(v.has_value());
  if (!v) return;
  w.WriteVarU64(v->size());
  w.WriteRaw(*v);
}
Bytes WireCodec<Bytes>::Read(ByteReader& r) {
  if (!r.ReadBool()) return std::nullopt;
  std::size_t n = r.ReadLength();
  auto b = r.ReadRaw(n);
  return std::vector<std::uint8_t>(b.begin(), b.end());
}

void WireCodec<NullableString>::Write(ByteWriter& w, const NullableString& v) {
  w.WriteBool(v.has_value());
  if (!v) return;
  w.WriteU32LE(static_cast<std::uint32_t>(v->size()));
  for (char16_t u : *v) w.WriteU16LE(static_cast<std::uint16_t>(u));
}
NullableString WireCodec<NullableString>::Read(ByteReader& r) {
  if (!r.ReadBool()) return std::nullopt;
  std::uint32_t n = r.ReadU32LE();
  // A unit takes two bytes. Halving the remainder, where n * 2 could wrap in 32 bits, bounds the
  // count before the string is allocated.
  if (n > r.remaining() / 2) throw WireError("string length exceeds packet");
  std::u16string s(n, u'\0');
  for (auto& u : s) u = static_cast<char16_t>(r.ReadU16LE());
  return s;
}

}  // namespace hummbox::net
