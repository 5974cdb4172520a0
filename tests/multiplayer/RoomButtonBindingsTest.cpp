// The room controller's own button bindings, as a scene would bind them: each press starts its
// operation, a second press while one runs or a room stands changes nothing, and the outcome
// shows in the controller's state and texts alone.
#include <gtest/gtest.h>

#include "scenes/LocalParty.h"

namespace hummbox::multiplayer {
namespace {

class RoomButtonBindings : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(party.WaitInitialized()); }
  // Presses on device i, twice in one frame, and waits for the controller to settle.
  bool Press(std::size_t i, void (SessionManager::*button)()) {
    party.On(i, [&] {
      (party.session(i).*button)();
      (party.session(i).*button)();
    });
    return party.WaitReal([&] { return !party.session(i).IsSessionBusy(); }, 30);
  }

  scenes::LocalParty party{{.players = 2}};
};

TEST_F(RoomButtonBindings, CreateOpensAPrivateRoomOfFourAndQuickPlayAPublicOneBeside) {
  ASSERT_TRUE(Press(0, &SessionManager::OnCreateRoomButtonClicked));
  SessionManager& host = party.session(0);
  ASSERT_TRUE(host.IsInSession()) << host.LastJoinError().value_or("");
  ASSERT_NE(host.CurrentSession(), nullptr);
  EXPECT_TRUE(host.IsHost());
  EXPECT_TRUE(host.CurrentSession()->IsPrivate());
  EXPECT_EQ(host.MaxPlayers(), 4);
  EXPECT_EQ(host.CurrentSession()->Name(), host.m_DefaultSessionName);
  const std::string code = host.SessionCode();

  // In a room, both presses change nothing.
  ASSERT_TRUE(Press(0, &SessionManager::OnCreateRoomButtonClicked));
  ASSERT_TRUE(Press(0, &SessionManager::OnQuickPlayButtonClicked));
  EXPECT_EQ(host.SessionCode(), code);
  EXPECT_TRUE(host.IsHost());

  // The private room is no quick play's: the other device opens a public room of its own.
  ASSERT_TRUE(Press(1, &SessionManager::OnQuickPlayButtonClicked));
  SessionManager& other = party.session(1);
  ASSERT_TRUE(other.IsInSession()) << other.LastJoinError().value_or("");
  EXPECT_TRUE(other.IsHost());
  EXPECT_FALSE(other.CurrentSession()->IsPrivate());
  EXPECT_EQ(other.MaxPlayers(), SessionManager::PublicRoomSize);
  EXPECT_NE(other.SessionCode(), code);
}

}  // namespace
}  // namespace hummbox::multiplayer
