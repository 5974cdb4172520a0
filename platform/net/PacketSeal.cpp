/*
 * Encrypts and authenticates datagrams with ChaCha20-Poly1305 and refuses replays. Sealing numbers
 * each datagram, writes a kind byte and the number as a clear header, encrypts the text and
 * appends the tag. Opening rebuilds the nonce from that number, checks it against a sliding
 * window, and records it only once the tag has verified. Each direction has its own key and cipher
 * context, and the object changes state on both paths.
 */
#include "platform/net/PacketSeal.h"

#include <openssl/evp.h>

#include <cstring>
#include <stdexcept>

namespace hummbox::net {
namespace {

constexpr int kTagBytes = 16;
constexpr std::size_t kNonceBytes = 12;

// The first four bytes stay zero and the sequence follows, low byte first: 0x0102 gives n[4] =
// 0x02 and n[5] = 0x01. A nonce must not repeat under one key, which is why the number comes from
// a counter.
std::array<std::uint8_t, kNonceBytes> Nonce(std::uint64_t sequence) {
  std::array<std::uint8_t, kNonceBytes> n{};
  for (int i = 0; i < 8; ++i) n[4 + i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  return n;
}

}  // namespace

struct PacketSeal::Ciphers {
  EVP_CIPHER_CTX* send = EVP_CIPHER_CTX_new();
  EVP_CIPHER_CTX* receive = EVP_CIPHER_CTX_new();
  ~Ciphers() {
    EVP_CIPHER_CTX_free(send);
    EVP_CIPHER_CTX_free(receive);
  }
};

PacketSeal::PacketSeal(const SessionKeys& keys) : ciphers_(std::make_unique<Ciphers>()) {
  if (!ciphers_->send || !ciphers_->receive ||
      EVP_EncryptInit_ex(ciphers_->send, EVP_chacha20_poly1305(), nullptr, keys.send.data(), nullptr) != 1 ||
      EVP_DecryptInit_ex(ciphers_->receive, EVP_chacha20_poly1305(), nullptr, keys.receive.data(), nullptr) != 1)
    throw std::runtime_error("The datagram cipher could not be set up.");
}

// Defined here and not in the header because unique_ptr needs the complete Ciphers type to delete
// it.
PacketSeal::~PacketSeal() = default;
PacketSeal::PacketSeal(PacketSeal&&) noexcept = default;
PacketSeal& PacketSeal::operator=(PacketSeal&&) noexcept = default;

std::vector<std::uint8_t> PacketSeal::Seal(std::span<const std::uint8_t> plain) {
  std::vector<std::uint8_t> out(kOverhead + plain.size());
  out.resize(SealInto(plain, out));
  return out;
}

std::size_t PacketSeal::SealInto(std::span<const std::uint8_t> plain, std::span<std::uint8_t> out) {
  // memmove allows plain to overlap out, as when the caller has already put the text in the same
  // buffer.
  if (!plain.empty()) std::memmove(out.data() + kHeaderBytes, plain.data(), plain.size());
  return SealInPlace(out, plain.size());
}

// The text must already lie at kHeaderBytes in out, and out must have room for kOverhead more
// bytes than the text; neither is checked here.
std::size_t PacketSeal::SealInPlace(std::span<std::uint8_t> out, std::size_t plainBytes) {
  std::uint64_t sequence = nextSend_++;
  out[0] = kKind;
  for (int i = 0; i < 8; ++i) out[1 + i] = static_cast<std::uint8_t>(sequence >> (8 * i));
  auto nonce = Nonce(sequence);
  std::uint8_t* text = out.data() + kHeaderBytes;  // encrypted where it lies
  EVP_CIPHER_CTX* c = ciphers_->send;
  int n = 0, last = 0;
  // With the key set and the lengths in range these cannot fail; a datagram that did would only
  // be refused by its receiver.
  EVP_EncryptInit_ex(c, nullptr, nullptr, nullptr, nonce.data());
  // A null output pointer feeds the header in as authenticated data: it travels readable, but
  // altering it makes the tag fail.
  EVP_EncryptUpdate(c, nullptr, &n, out.data(), static_cast<int>(kHeaderBytes));
  EVP_EncryptUpdate(c, text, &n, text, static_cast<int>(plainBytes));
  EVP_EncryptFinal_ex(c, text + n, &last);
  EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_GET_TAG, kTagBytes, text + plainBytes);
  return kHeaderBytes + plainBytes + kTagBytes;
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
  std::size_t textBytes = sealed.size() - kOverhead;
  EVP_CIPHER_CTX* c = ciphers_->receive;
  int n = 0, last = 0;
  // What a forged datagram leaves in `out` is never answered as opened.
  if (EVP_DecryptInit_ex(c, nullptr, nullptr, nullptr, nonce.data()) != 1 ||
      EVP_DecryptUpdate(c, nullptr, &n, sealed.data(), static_cast<int>(kHeaderBytes)) != 1 ||
      EVP_DecryptUpdate(c, out.data(), &n, sealed.data() + kHeaderBytes, static_cast<int>(textBytes)) != 1 ||
      EVP_CIPHER_CTX_ctrl(c, EVP_CTRL_AEAD_SET_TAG, kTagBytes,
                          const_cast<std::uint8_t*>(sealed.data() + kHeaderBytes + textBytes)) != 1 ||
      EVP_DecryptFinal_ex(c, out.data() + n, &last) != 1)
    return std::nullopt;
  // Recorded only after the tag has verified; otherwise a forged number could block a genuine
  // datagram or push the window forward.
  Remember(sequence);
  return textBytes;
}

// highest_ and seen_ hold sequence + 1, so a stored zero never stands for an opened datagram.
// UINT64_MAX is refused because adding 1 would wrap to 0. With highest_ at 100, number 99 was the
// newest opened, and 100 passes straight away.
bool PacketSeal::Fresh(std::uint64_t sequence) const {
  if (sequence == UINT64_MAX) return false;
  if (sequence + 1 > highest_) return true;
  if (highest_ - (sequence + 1) >= kWindow) return false;  // too old to tell: refused
  return seen_[sequence % kWindow] != sequence + 1;
}

void PacketSeal::Remember(std::uint64_t sequence) {
  // Numbers kWindow apart share a slot, so a newer one overwrites the older, which by then Fresh
  // refuses by its age.
  seen_[sequence % kWindow] = sequence + 1;
  if (sequence + 1 > highest_) highest_ = sequence + 1;
}

}  // namespace hummbox::net
