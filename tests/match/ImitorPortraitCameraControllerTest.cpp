// The portrait camera: whom it frames in each state, on every device of a party.
#include <gtest/gtest.h>

#include "match/ImitorPortraitCameraController.h"
#include "tests/support/GameParty.h"

namespace hummbox::match::test {
namespace {

using testing::GameParty;

ImitorPortraitCameraController* Camera(GameParty& p, std::size_t i) {
  return p.dev(i).FindObjectOfType<ImitorPortraitCameraController>();
}

// The focus point of the player with `index` as device i sees it.
engine::GameObject* FocusOf(GameParty& p, std::size_t i, std::int32_t index) {
  for (ImitorPlayer* pl : p.On(i, [&] { return p.controller(i)->GetPlayers(); }))
    if (pl->PlayerIndex() == index) return pl->CameraFocusPoint();
  return nullptr;
}

TEST(ImitorPortraitCameraController, FramesTheLocalPlayerThePerformerAndTheStartPose) {
  GameParty p(3);
  ASSERT_TRUE(p.StartWithPlayers());
  p.Frames(5);  // the start-up routine finds its references a frame at a time
  auto* rig = &Camera(p, 1)->gameObject();
  const engine::Vec3 start = rig->transform().position();
  auto local = [&](std::size_t i) { return p.On(i, [&] { return p.localPlayer(i)->CameraFocusPoint(); }); };
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Camera(p, i)->currentTarget(), nullptr) << "the lobby keeps the pose";

  auto host = [&](auto&& write) {
    p.On(0, write);
    p.Frames(4);
  };
  host([&] { p.controller(0)->ChangeStateServer(ImitorGameState::RoundStart); });
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Camera(p, i)->currentTarget(), local(i)) << i;
  EXPECT_NE(rig->transform().position(), start);

  host([&] { p.controller(0)->ChangeStateServer(ImitorGameState::Voting); });  // no performer yet
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Camera(p, i)->currentTarget(), local(i)) << i;
  host([&] { p.voting(0)->networkCurrentRecordingIndex.SetValue(2); });
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Camera(p, i)->currentTarget(), FocusOf(p, i, 2)) << i;
  host([&] { p.voting(0)->networkCurrentRecordingIndex.SetValue(1); });
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(Camera(p, i)->currentTarget(), FocusOf(p, i, 1)) << i;
  p.On(1, [&] { p.voting(1)->VotingCompleted.Invoke(); });
  EXPECT_EQ(Camera(p, 1)->currentTarget(), local(1));

  host([&] { p.controller(0)->ChangeStateServer(ImitorGameState::Lobby); });
  EXPECT_EQ(Camera(p, 1)->currentTarget(), nullptr);
  EXPECT_EQ(rig->transform().position(), start);
}

TEST(ImitorPortraitCameraController, WithoutALocalPlayerItKeepsWaitingAndFramesNothing) {
  GameParty p(2);
  ASSERT_TRUE(p.StartAll());  // joined, but no player objects spawned
  p.On(0, [&] { p.controller(0)->ChangeStateServer(ImitorGameState::RoundStart); });
  p.Frames(30);
  EXPECT_EQ(Camera(p, 1)->currentTarget(), nullptr);
  EXPECT_TRUE(p.dev(1).log().Lines(engine::LogLevel::Error).empty());
}

}  // namespace
}  // namespace hummbox::match::test
