// The room controller's player spawning on the host: what each call answers, the names and
// slots it gives, a client waiting for a free slot, and a player object that cannot be made.
#include <gtest/gtest.h>

#include "match/ImitorPlayer.h"
#include "platform/net/NetObject.h"
#include "tests/support/GameParty.h"

namespace hummbox::multiplayer {
namespace {

using testing::GameParty;

TEST(SessionManagerSpawn, EachClientGetsOneNamedPlayerAtItsSlotAndWaitsForAFreeOne) {
  GameParty p(5);  // one more device than the scene has spawn points
  p.LoadProfile(0, {.PlayerName = "   "});
  ASSERT_TRUE(p.StartAll());
  auto spawn = [&](net::ClientId id) { return p.On(0, [&] { return p.session(0).TrySpawnPlayer(id); }); };

  EXPECT_TRUE(spawn(99)) << "an id that is not connected is done with";
  EXPECT_EQ(p.SpawnPlayers(), 4);
  EXPECT_FALSE(spawn(4)) << "no free slot: to be tried again";
  EXPECT_EQ(p.player(0, 4), nullptr);
  match::ImitorPlayer* first = p.player(0, 2);
  EXPECT_TRUE(spawn(2)) << "already has its player object";
  EXPECT_EQ(p.player(0, 2), first);
  EXPECT_EQ(p.dev(0).FindObjectsOfType<match::ImitorPlayer>().size(), 4u);
  EXPECT_EQ(p.player(0, 0)->PlayerName(), "Player");  // a blank profile name

  p.Drop(1);
  ASSERT_TRUE(p.Run([&] { return p.core(0).ConnectedIds().size() == 4; }));
  EXPECT_TRUE(spawn(4));
  ASSERT_TRUE(p.Run([&] { return p.player(4, 4) && p.player(4, 4)->IsInitialized(); }));
  EXPECT_EQ(p.player(4, 4)->PlayerIndex(), 1);
  EXPECT_EQ(p.player(4, 4)->PlayerName(), "Player 2");
  EXPECT_FLOAT_EQ(p.player(0, 4)->transform().position().x, -0.5f * 1.4f);  // the second spawn point
}

TEST(SessionManagerSpawn, APlayerObjectThatCannotBeSpawnedDisconnectsItsClientOrMakesTheHostLeave) {
  GameParty p(2);
  ASSERT_TRUE(p.StartAll());
  // A template the networking layer was never told of: it builds, but cannot be spawned.
  p.session(0).m_PlayerPrefab =
      std::make_shared<const engine::Prefab>(engine::Prefab{"Stranger", [](engine::GameObject& root) {
                                                              root.AddComponent<net::NetObject>();
                                                              root.AddComponent<match::ImitorPlayer>();
                                                            }});

  EXPECT_TRUE(p.On(0, [&] { return p.session(0).TrySpawnPlayer(1); }));
  EXPECT_TRUE(p.dev(0).log().ContainsPrefix("[SessionManager] Player object for client 1 failed: "));
  ASSERT_TRUE(p.Run([&] { return p.core(0).ConnectedIds().size() == 1 && !p.core(1).IsRunning(); }));
  EXPECT_EQ(p.dev(0).FindObjectByName("Stranger"), nullptr);

  EXPECT_TRUE(p.On(0, [&] { return p.session(0).TrySpawnPlayer(0); }));
  p.Frames(2);
  EXPECT_FALSE(p.core(0).IsRunning());
  EXPECT_EQ(p.dev(0).scenes().ActiveSceneName(), "MainMenu");
  EXPECT_EQ(p.dev(0).FindObjectByName("Stranger"), nullptr);
}

}  // namespace
}  // namespace hummbox::multiplayer
