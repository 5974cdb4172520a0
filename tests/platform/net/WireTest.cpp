#include "platform/net/Wire.h"

#include <gtest/gtest.h>

#include <climits>

#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::net {
namespace {

struct Score {
  std::int32_t playerIndex = -1, likes = 0, dislikes = 0;
  void Serialize(ByteWriter& w) const {
    w.WriteI32LE(playerIndex);
    w.WriteI32LE(likes);
    w.WriteI32LE(dislikes);
  }
  static Score Deserialize(ByteReader& r) { return {r.ReadI32LE(), r.ReadI32LE(), r.ReadI32LE()}; }
  friend bool operator==(const Score&, const Score&) = default;
};

enum class Phase : std::int32_t { Lobby, Playing };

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
  for (std::int32_t v : {0, 1, -1, 63, -64, 64, 300, -300, INT32_MAX, INT32_MIN}) {
    ByteWriter w;
    w.WriteVarI32(v);
    EXPECT_LE(w.size(), 5u);
    ByteReader r(w.data());
    EXPECT_EQ(r.ReadVarI32(), v);
    EXPECT_TRUE(r.AtEnd());
  }
}

TEST(Wire, SlotsRegisterInDeclarationOrder) {
  // Only the registration order is checked here: the layer itself is covered elsewhere.
  engine::Device device;
  engine::DeviceScope scope(device);
  auto* s = device.CreateObject("o")->AddComponent<Sample>();
  ASSERT_EQ(s->slots().size(), 7u);
  EXPECT_EQ(s->slots()[0]->kind(), SlotKind::List);
  EXPECT_EQ(s->slots()[4]->kind(), SlotKind::ServerRpc);
  EXPECT_EQ(s->slots()[6]->kind(), SlotKind::ClientRpc);
  EXPECT_EQ(s->slots()[6]->index(), 6u);
}

}  // namespace
}  // namespace hummbox::net
