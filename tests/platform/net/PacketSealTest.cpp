#include <gtest/gtest.h>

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

}  // namespace
}  // namespace hummbox::net::test
