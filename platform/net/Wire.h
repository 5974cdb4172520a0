// Wire: the byte encodings of message arguments, replicated values and records.
//
//   i32 / enum-free integers   zig-zag, then a little-endian base-128 varint (1..5 bytes); every
//                              int32 value round-trips
//   enum                       its value as a 4-byte little-endian int32
//   bool                       one byte, 0 or 1 (any other byte is malformed)
//   f32                        4 bytes, IEEE-754 little-endian
//   FixedText                  one length byte (<= 61), then the UTF-8 bytes
//   Bytes (nullable array)     presence byte 0/1; when present a varint length, then the bytes
//   NullableString (UTF-16)    presence byte 0/1; when present a u32 LE count of code units,
//                              then each unit as 2 bytes little-endian
//   records                    whatever the record's own Serialize writes (ImitorPlayerScore:
//                              three 4-byte LE int32 with WriteI32LE)
//
// ByteReader checks every length against the bytes that remain before allocating and throws
// WireError on anything malformed; callers catch it at the message boundary.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/net/FixedText.h"

namespace hummbox::net {

// A nullable byte array (absent differs from empty).
using Bytes = std::optional<std::vector<std::uint8_t>>;
// A nullable UTF-16 string (absent differs from empty).
using NullableString = std::optional<std::u16string>;

class WireError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ByteWriter {
 public:
  void WriteU8(std::uint8_t v) { buf_.push_back(v); }
  void WriteU16LE(std::uint16_t v);
  void WriteU32LE(std::uint32_t v);
  void WriteU64LE(std::uint64_t v);
  void WriteI32LE(std::int32_t v) { WriteU32LE(static_cast<std::uint32_t>(v)); }
  void WriteF32(float v) { WriteU32LE(std::bit_cast<std::uint32_t>(v)); }
  void WriteF64(double v) { WriteU64LE(std::bit_cast<std::uint64_t>(v)); }
  void WriteBool(bool v) { WriteU8(v ? 1 : 0); }
  void WriteVarU64(std::uint64_t v);
  void WriteVarI32(std::int32_t v);  // zig-zag
  void WriteRaw(std::span<const std::uint8_t> bytes);
  // A varint length, then the bytes.
  void WriteString(std::string_view s);

  std::size_t size() const { return buf_.size(); }
  const std::vector<std::uint8_t>& data() const { return buf_; }
  std::vector<std::uint8_t> Take() { return std::move(buf_); }
  void Clear() { buf_.clear(); }

 private:
  std::vector<std::uint8_t> buf_;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::uint8_t ReadU8();
  std::uint16_t ReadU16LE();
  std::uint32_t ReadU32LE();
  std::uint64_t ReadU64LE();
  std::int32_t ReadI32LE() { return static_cast<std::int32_t>(ReadU32LE()); }
  float ReadF32() { return std::bit_cast<float>(ReadU32LE()); }
  double ReadF64() { return std::bit_cast<double>(ReadU64LE()); }
  bool ReadBool();
  std::uint64_t ReadVarU64();
  std::int32_t ReadVarI32();
  // A length read from the wire, checked against what remains (each item `itemSize` bytes).
  std::size_t ReadLength(std::size_t itemSize = 1);
  std::span<const std::uint8_t> ReadRaw(std::size_t n);
  std::string ReadString(std::size_t maxBytes);

  std::size_t remaining() const { return bytes_.size() - pos_; }
  bool AtEnd() const { return pos_ == bytes_.size(); }
  // Throws unless every byte was read (trailing bytes mean a peer of another build).
  void ExpectEnd() const;

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// A record that replicates or travels whole: writes and reads its own fixed layout.
template <class T>
concept WireRecord = requires(const T& t, ByteWriter& w, ByteReader& r) {
  { t.Serialize(w) };
  { T::Deserialize(r) } -> std::same_as<T>;
};

template <class T>
struct WireCodec;  // specialised for every type that may travel

template <>
struct WireCodec<std::int32_t> {
  static void Write(ByteWriter& w, std::int32_t v) { w.WriteVarI32(v); }
  static std::int32_t Read(ByteReader& r) { return r.ReadVarI32(); }
};
template <>
struct WireCodec<bool> {
  static void Write(ByteWriter& w, bool v) { w.WriteBool(v); }
  static bool Read(ByteReader& r) { return r.ReadBool(); }
};
template <>
struct WireCodec<float> {
  static void Write(ByteWriter& w, float v) { w.WriteF32(v); }
  static float Read(ByteReader& r) { return r.ReadF32(); }
};
template <class E>
  requires std::is_enum_v<E>
struct WireCodec<E> {
  static_assert(sizeof(E) <= 4, "enums travel as 32 bits");
  static void Write(ByteWriter& w, E v) { w.WriteI32LE(static_cast<std::int32_t>(v)); }
  static E Read(ByteReader& r) { return static_cast<E>(r.ReadI32LE()); }
};
template <>
struct WireCodec<FixedText> {
  static void Write(ByteWriter& w, const FixedText& v);
  static FixedText Read(ByteReader& r);
};
template <>
struct WireCodec<Bytes> {
  static void Write(ByteWriter& w, const Bytes& v);
  static Bytes Read(ByteReader& r);
};
template <>
struct WireCodec<NullableString> {
  static void Write(ByteWriter& w, const NullableString& v);
  static NullableString Read(ByteReader& r);
};
template <WireRecord T>
struct WireCodec<T> {
  static void Write(ByteWriter& w, const T& v) { v.Serialize(w); }
  static T Read(ByteReader& r) { return T::Deserialize(r); }
};

template <class T>
concept Wireable = requires(ByteWriter& w, ByteReader& r, const T& v) {
  WireCodec<T>::Write(w, v);
  { WireCodec<T>::Read(r) } -> std::convertible_to<T>;
};

}  // namespace hummbox::net
