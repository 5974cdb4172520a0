/*
 * Pins down the bytes of each wire type and checks that damaged input is refused. Encode and
 * Decode run a single value through its codec, and ExpectBytes uses both, so a format change fails
 * in either direction. Malformed input must end in a WireError, while bad UTF-8 in a fixed text is
 * repaired instead. The last test uses a behaviour on a real device to check how its members are
 * numbered.
 */
#include "platform/net/Wire.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "tests/platform/net/NetFixture.h"

namespace hummbox::net {
namespace {

using test::Score;

enum class Phase : std::int32_t { Lobby, Playing };


// Exists only to have its slots counted, so the handlers are empty. The order of the members is
// what the last test checks.
class Sample : public NetBehaviour {
 public:
  ReplicatedList<Score> scores{this};
  Replicated<Phase> phase{this, Phase::Lobby};
  Replicated<std::int32_t> index{this, -1};
  Replicated<FixedText> name{this, "Player"};
  ServerRpc<std::int32_t, bool> SubmitVoteServerRpc{this, &Sample::OnVote, RpcOwnership::Anyone};
  ServerRpc<NullableString> SetSkinServerRpc{this, &Sample::OnSkin};
  ClientRpc<std::int32_t, Bytes> ChunkClientRpc{this, &Sample::OnChunk};

 private:
  void OnVote(std::int32_t, bool, ClientId) {}
  void OnSkin(NullableString, ClientId) {}
  void OnChunk(std::int32_t, Bytes) {}
};

TEST(Wire, VarI32RoundTripsFullRange) {
  // 63 and -64 are the last values that fit one byte, 64 the first that needs two. The 32-bit
  // extremes need all five, as each byte carries 7 bits.
  for (std::int32_t v : {0, 1, -1, 63, -64, 64, 300, -300, INT32_MAX, INT32_MIN}) {
    ByteWriter w;
    w.WriteVarI32(v);
    EXPECT_LE(w.size(), 5u);
    ByteReader r(w.data());
    EXPECT_EQ(r.ReadVarI32(), v);
    EXPECT_TRUE(r.AtEnd());
  }
}

template <class T>
std::vector<std::uint8_t> Encode(const T& v) {
  ByteWriter w;
  WireCodec<T>::Write(w, v);
  return w.Take();
}
template <class T>
T Decode(const std::vector<std::uint8_t>& b) {
  ByteReader r(b);
  T v = WireCodec<T>::Read(r);
  // Leftover bytes are an error too, so a codec that reads too little cannot pass.
  r.ExpectEnd();
  return v;
}
template <class T>
void ExpectBytes(const T& v, std::vector<std::uint8_t> bytes) {
  EXPECT_EQ(Encode(v), bytes);
  EXPECT_EQ(Decode<T>(bytes), v);
}

TEST(Wire, EncodingsAreTheFixedOnes) {
  ExpectBytes(true, {1});
  ExpectBytes(std::int32_t{-1}, {1});
  // Signs are folded in first: 0, -1, 1 become 0, 1, 2. So 64 becomes 128, whose low 7 bits are
  // zero: 0x80, then 0x01.
  ExpectBytes(std::int32_t{64}, {0x80, 0x01});
  ExpectBytes(1.0f, {0x00, 0x00, 0x80, 0x3f});
  ExpectBytes(Phase::Playing, {1, 0, 0, 0});
  ExpectBytes(FixedText("Pabu"), {4, 'P', 'a', 'b', 'u'});
  ExpectBytes(Bytes{}, {0});
  // A leading presence byte keeps an empty value apart from a null one, which is the single byte
  // 0.
  ExpectBytes(Bytes{std::vector<std::uint8_t>{}}, {1, 0});
  ExpectBytes(Bytes{std::vector<std::uint8_t>{9, 8}}, {1, 2, 9, 8});
  ExpectBytes(NullableString{}, {0});
  // After the presence byte comes a four-byte count of UTF-16 units, here 2, then two bytes per
  // unit. Bytes uses a variable-length count instead.
  ExpectBytes(NullableString{u"H\u00e9"}, {1, 2, 0, 0, 0, 'H', 0, 0xe9, 0});
  ExpectBytes(Score{1, -2, 3}, {1, 0, 0, 0, 0xfe, 0xff, 0xff, 0xff, 3, 0, 0, 0});
}

TEST(Wire, MalformedInputIsRefusedBeforeAllocating) {
  // `tag` only carries the type to decode; its value is ignored.
  auto fails = [](auto tag, std::vector<std::uint8_t> b) {
    using T = decltype(tag);
    EXPECT_THROW(Decode<T>(b), WireError);
  };
  fails(bool{}, {2});
  fails(bool{}, {});
  // Four bytes supply 28 bits, so 0x10 in the fifth would set bit 32, one past the top.
  fails(std::int32_t{}, {0x80, 0x80, 0x80, 0x80, 0x10});              // past 32 bits
  fails(std::int32_t{}, {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01});
  fails(FixedText{}, {62, 'a'});                                          // over capacity
  fails(FixedText{}, {3, 'a'});                                           // truncated
  fails(Bytes{}, {1, 0xff, 0xff, 0xff, 0xff, 0x0f, 1});                  // length past the end
  // The count is 0x7fffffff, and doubling it to get bytes would overflow a signed 32-bit integer.
  // The check must hold without that.
  fails(NullableString{}, {1, 0xff, 0xff, 0xff, 0x7f, 'a', 0});          // count past the end
  fails(NullableString{}, {3});                                           // presence byte not 0/1
  fails(Score{}, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0});
}

TEST(Wire, FixedTextKeepsWholeCharactersAndValidUtf8) {
  FixedText t(std::string(60, 'x') + "\xc3\xa9");  // 62 bytes: the cut must not split the last character
  EXPECT_EQ(t.size(), 60u);
  EXPECT_EQ(FixedText(std::string(59, 'x') + "\xc3\xa9").size(), 61u);
  // The literal is split because "\xc3b" would be read as one longer hex escape.
  EXPECT_EQ(FixedText("a\xff\xc3" "b").str(), "a??b");  // stray bytes become '?'
  EXPECT_FALSE(FixedText::Fits("\xed\xa0\x80"));  // an encoded surrogate is not UTF-8
  EXPECT_EQ(Decode<FixedText>({2, 0xc0, 0xaf}).str(), "??");  // overlong form from the wire
}

TEST(Wire, SlotsRegisterInDeclarationOrder) {
  // Only the registration order is checked here: the layer itself is covered elsewhere.
  engine::Device device;
  engine::DeviceScope scope(device);
  auto* s = device.CreateObject("o")->AddComponent<Sample>();
  // Three replicated values and a list take slots 0 to 3, the server messages 4 and 5, the client
  // message 6.
  ASSERT_EQ(s->slots().size(), 7u);
  EXPECT_EQ(s->slots()[0]->kind(), SlotKind::List);
  EXPECT_EQ(s->slots()[4]->kind(), SlotKind::ServerRpc);
  EXPECT_EQ(s->slots()[6]->kind(), SlotKind::ClientRpc);
  EXPECT_EQ(s->slots()[6]->index(), 6u);
}

}  // namespace
}  // namespace hummbox::net
