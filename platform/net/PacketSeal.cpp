#include "platform/net/PacketSeal.h"

#include <sodium.h>

#include <cstring>

namespace hummbox::net {
namespace {

std::array<std::uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> Nonce(std::uint64_t sequence) {
  std::array<std::uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> n{};
  for (int i = 0; i < 8; ++i) n[4 + i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return n;
}

}  // namespace

std::vector<std::uint8_t> PacketSeal::Seal(std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> out(kOverhead + plain.size());
  out.resize(SealInto(plain, out));
  return out;
}

std::size_t PacketSeal::SealInto(std::span<const std::uint8_t> plain, std::span<std::uint8_t> out) {
  if (!plain.empty()) std::memmove(out.data() + kHeaderBytes, plain.data(), plain.size());
  return SealInPlace(out, plain.size());
}

std::size_t PacketSeal::SealInPlace(std::span<std::uint8_t> out, std::size_t plainBytes) {
  std::uint64_t sequence = nextSend_++;
  out[0] = kKind;
  for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  auto nonce = Nonce(sequence);
  unsigned long long written = 0;
  std::uint8_t* text = out.data() + kHeaderBytes;  // libsodium encrypts in place
  crypto_aead_chacha20poly1305_ietf_encrypt(text, &written, text, plainBytes, out.data(), kHeaderBytes, nullptr,
                                            nonce.data(), keys_.send.data());
  return kHeaderBytes + static_cast<std::size_t>(written);
}

std::optional<std::vector<std::uint8_t>> PacketSeal::Open(std::span<const std::uint8_t> sealed) {
  if (sealed.size() < kOverhead) return std::nullopt;
  std::vector<std::uint8_t> plain(sealed.size() - kOverhead);
  std::optional<std::size_t> n = OpenInto(sealed, plain);
  if (!n) return std::nullopt;
  plain.resize(*n);
  return plain;
}

std::optional<std::size_t> PacketSeal::OpenInto(std::span<const std::uint8_t> sealed, std::span<std::uint8_t> out) {
  if (sealed.size() < kOverhead || sealed[0] != kKind || out.size() < sealed.size() - kOverhead) return std::nullopt;
  std::uint64_t sequence = 0;
  for (int i = 0; i < 8; ++i) sequence |= static_cast<std::uint64_t>(sealed[1 + i]) << (8 * i);
  if (!Fresh(sequence)) return std::nullopt;
  auto nonce = Nonce(sequence);
  unsigned long long written = 0;
  if (crypto_aead_chacha20poly1305_ietf_decrypt(out.data(), &written, nullptr, sealed.data() + 9, sealed.size() - 9,
                                                sealed.data(), 9, nonce.data(), keys_.receive.data()) != 0)
    return std::nullopt;
  Remember(sequence);
  return static_cast<std::size_t>(written);
}

bool PacketSeal::Fresh(std::uint64_t sequence) const {
  if (sequence == UINT64_MAX) return false;
  if (sequence + 1 > highest_) return true;
  if (highest_ - (sequence + 1) >= kWindow) return false;  // too old to tell: refused
  return seen_[sequence % kWindow] != sequence + 1;
}

void PacketSeal::Remember(std::uint64_t sequence) {
  seen_[sequence % kWindow] = sequence + 1;
  if (sequence + 1 > highest_) highest_ = sequence + 1;
}

}  // namespace hummbox::net
