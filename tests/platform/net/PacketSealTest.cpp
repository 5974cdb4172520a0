#include <gtest/gtest.h>
#include <sodium.h>

#include "platform/net/KeyExchange.h"
#include "platform/net/PacketSeal.h"

namespace hummbox::net::test {
namespace {

// Both ends of one connection, keyed by the exchange as the sealed socket keys them.
struct Ends {
  KeyExchange hostPair, clientPair;
  PacketSeal client{*clientPair.ClientKeys(hostPair.Public())};
  PacketSeal host{*hostPair.HostKeys(clientPair.Public())};
};

TEST(PacketSeal, OpensOnlyWhatTheOtherEndSealedOnceAndUnchanged) {
  Ends e;
  const std::vector<std::uint8_t> plain{1, 2, 3, 4};
  auto sealed = e.client.Seal(plain);
  EXPECT_EQ(sealed.size(), plain.size() + PacketSeal::kOverhead);
  EXPECT_EQ(e.host.Open(sealed), plain);
  EXPECT_EQ(e.host.Open(sealed), std::nullopt) << "a replay";
  EXPECT_EQ(e.client.Open(e.client.Seal(plain)), std::nullopt) << "our own direction";

  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  };
  const Case cases[] = {
      {"a changed byte of the body", [](auto& d) { d.back() ^= 1; }},
      {"a changed sequence", [](auto& d) { d[1] ^= 1; }},
      {"cut short", [](auto& d) { d.resize(d.size() - 1); }},
      {"too short for a tag", [](auto& d) { d.resize(PacketSeal::kOverhead - 1); }},
      {"another kind", [](auto& d) { d[0] = 0; }},
  };
  for (const Case& c : cases) {
    auto d = e.client.Seal(plain);
    c.spoil(d);
    EXPECT_EQ(e.host.Open(d), std::nullopt) << c.what;
  }
  Ends other;  // keys of another connection
  EXPECT_EQ(e.host.Open(other.client.Seal(plain)), std::nullopt);
}

TEST(PacketSeal, LateDatagramsOpenWithinTheWindowAndNotBeyond) {
  Ends e;
  std::vector<std::vector<std::uint8_t>> sent;
  for (int i = 0; i < 300; ++i) sent.push_back(e.client.Seal(std::vector<std::uint8_t>{static_cast<std::uint8_t>(i)}));
  EXPECT_TRUE(e.host.Open(sent[299]));
  EXPECT_TRUE(e.host.Open(sent[100])) << "late, inside the window";
  EXPECT_FALSE(e.host.Open(sent[100])) << "and only once";
  EXPECT_FALSE(e.host.Open(sent[10])) << "too late to tell from a replay";
}

// The datagram as peers of other builds seal and open it: ChaCha20-Poly1305 (IETF) with the
// nonce 4 zero bytes and the sequence, the 9-byte header as associated data (libsodium's
// implementation here, a separate one from the seal's).
TEST(PacketSeal, SpeaksTheSameDatagramsAsAnotherImplementationOfItsCipher) {
  SessionKeys keys;
  for (std::size_t i = 0; i < keys.send.size(); ++i) keys.send[i] = static_cast<std::uint8_t>(i * 7 + 1);
  keys.receive = keys.send;  // sealing and opening with one key: both ways are checked against one reference
  auto nonceOf = [](const std::vector<std::uint8_t>& d) {
    std::array<std::uint8_t, crypto_aead_chacha20poly1305_IETF_NPUBBYTES> n{};
    std::copy(d.begin() + 1, d.begin() + 9, n.begin() + 4);
    return n;
  };
  for (std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{1383}}) {
    SCOPED_TRACE(bytes);
    PacketSeal ours(keys);
    std::vector<std::uint8_t> plain(bytes);
    for (std::size_t i = 0; i < bytes; ++i) plain[i] = static_cast<std::uint8_t>(i * 13);
    ours.Seal(plain);  // sequence 1 next
    auto sealed = ours.Seal(plain);
    ASSERT_EQ(sealed[1], 1);
    std::vector<std::uint8_t> opened(bytes);
    unsigned long long n = 0;
    auto nonce = nonceOf(sealed);
    ASSERT_EQ(crypto_aead_chacha20poly1305_ietf_decrypt(opened.data(), &n, nullptr, sealed.data() + 9,
                                                        sealed.size() - 9, sealed.data(), 9, nonce.data(),
                                                        keys.send.data()),
              0);
    EXPECT_EQ(opened, plain);

    std::vector<std::uint8_t> theirs(9 + bytes + 16);
    theirs[0] = PacketSeal::kKind;
    theirs[1] = 5;
    nonce = nonceOf(theirs);
    crypto_aead_chacha20poly1305_ietf_encrypt(theirs.data() + 9, &n, plain.data(), bytes, theirs.data(), 9, nullptr,
                                              nonce.data(), keys.send.data());
    EXPECT_EQ(ours.Open(theirs), plain);
  }
}

}  // namespace
}  // namespace hummbox::net::test
