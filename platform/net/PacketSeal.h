// PacketSeal: authenticated, encrypted datagrams for one connection, in the manner of the netcode
// protocols: each datagram is  u8 kind | u64 LE sequence | ciphertext | 16-byte tag
// (ChaCha20-Poly1305 as RFC 8439 gives it, the nonce 4 zero bytes and the sequence, the header
// as associated data; on OpenSSL's vectorised implementation), with a key per direction. Open
// refuses anything that was not sealed with the peer's key, that was changed on the way, or that
// it has seen before (a window of recent sequences), so a forged or replayed datagram never
// reaches the layer above.
//
// It knows nothing of sockets or of where the keys come from (a key exchange at connect today,
// a join token later); the relay seals and opens its datagrams with the same class.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace hummbox::net {

using PacketKey = std::array<std::uint8_t, 32>;

// The two keys of one end of a connection: what it seals with and what it opens with.
struct SessionKeys {
  PacketKey send{};
  PacketKey receive{};
};

class PacketSeal {
 public:
  static constexpr std::uint8_t kKind = 0x5d;  // first byte of every sealed datagram
  static constexpr std::size_t kHeaderBytes = 1 + 8;  // where the ciphertext starts
  static constexpr std::size_t kOverhead = kHeaderBytes + 16;

  // Throws std::runtime_error when the cipher cannot be set up.
  explicit PacketSeal(const SessionKeys& keys);
  ~PacketSeal();
  PacketSeal(PacketSeal&&) noexcept;
  PacketSeal& operator=(PacketSeal&&) noexcept;

  std::vector<std::uint8_t> Seal(std::span<const std::uint8_t> plain);
  // The plain datagram, or nothing when it is not authentic or is a replay.
  std::optional<std::vector<std::uint8_t>> Open(std::span<const std::uint8_t> sealed);

  // The same without allocating: Seal writes into `out` (at least plain + kOverhead bytes) and
  // answers the sealed size; Open writes the plain datagram into `out` and answers its size, or
  // nothing as above and when `out` cannot hold it.
  std::size_t SealInto(std::span<const std::uint8_t> plain, std::span<std::uint8_t> out);
  // The same where the plain datagram already stands in `out` at kHeaderBytes (`plainBytes` of
  // it), so that a sender gathers it there and it is sealed where it lies.
  std::size_t SealInPlace(std::span<std::uint8_t> out, std::size_t plainBytes);
  std::optional<std::size_t> OpenInto(std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out);

 private:
  bool Fresh(std::uint64_t sequence) const;
  void Remember(std::uint64_t sequence);

  static constexpr std::size_t kWindow = 256;
  struct Ciphers;  // each direction's cipher, keyed once
  std::unique_ptr<Ciphers> ciphers_;
  std::uint64_t nextSend_ = 0;
  std::uint64_t highest_ = 0;                  // highest sequence opened + 1 (0: none yet)
  std::array<std::uint64_t, kWindow> seen_{};  // sequence + 1 per slot
};

}  // namespace hummbox::net
