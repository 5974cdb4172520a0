/*
 * Checks which camera counts as the main one, how virtual camera rigs steer it, and how it maps
 * world points to the screen. A rig computes a pose from its target and offset, and the live rig's
 * pose ends up on the main camera's transform. Following needs a stepped frame, while a forced
 * pose shows at once. The projection test builds its own party and uses no rig.
 */
#include <gtest/gtest.h>

#include "platform/anim/Camera.h"
#include "platform/anim/VirtualCamera.h"
#include "platform/engine/Party.h"

using namespace hummbox;
using engine::Vec3;

namespace {

class CameraTest : public ::testing::Test {
 protected:
  // The constructor body runs after all members are initialised, so the device and scope declared
  // below are ready when the objects are created.
  CameraTest() {
    main = dev.CreateObject("Main Camera")->AddComponent<anim::Camera>();
    rig = dev.CreateObject("Rig")->AddComponent<anim::VirtualCamera>();
    rig->followOffset = {0, 1, -10};
  }
  engine::Party party{0.05};
  engine::Device& dev = party.AddDevice("a");
  engine::DeviceScope scope{dev};
  anim::Camera* main = nullptr;
  anim::VirtualCamera* rig = nullptr;
};

TEST_F(CameraTest, MainCameraIsTheFirstActiveOneMarkedMain) {
  EXPECT_EQ(anim::Camera::Main(), main);
  main->gameObject().SetActive(false);
  // A new camera is marked main by default: nothing sets the flag here, yet it is found.
  auto* other = dev.CreateObject("Other")->AddComponent<anim::Camera>();
  EXPECT_EQ(anim::Camera::Main(), other);
  other->isMain = false;
  // The first camera is still inactive and the second is no longer marked, so none qualifies.
  EXPECT_EQ(anim::Camera::Main(), nullptr);
}

TEST_F(CameraTest, RigFollowsItsTargetStaysWhenClearedAndForcesAPose) {
  auto* player = dev.CreateObject("Focus");
  player->transform().SetPosition({4, 2, 0});
  rig->SetTrackingTarget(&player->transform());
  party.StepFrame();
  // Target (4, 2, 0) plus offset (0, 1, -10).
  EXPECT_EQ(main->transform().position(), (Vec3{4, 3, -10}));

  rig->ClearTrackingTarget();
  player->transform().SetPosition({-4, 0, 0});
  party.StepFrame();
  // Following the moved target would have given (-4, 1, -10).
  EXPECT_EQ(main->transform().position(), (Vec3{4, 3, -10}));

  auto pose = engine::Quat::AngleAxis(10, {0, 1, 0});
  rig->ForceCameraPosition({0, 0, -5}, pose);
  // Read without stepping a frame, so the forced pose must reach the main camera inside the call.
  EXPECT_EQ(main->transform().position(), (Vec3{0, 0, -5}));
  EXPECT_EQ(main->transform().rotation(), pose);
}

TEST_F(CameraTest, DampedRigApproachesAndALostTargetReadsAsNone) {
  rig->damping = 0.5f;
  auto* player = dev.CreateObject("Focus");
  player->transform().SetPosition({10, -1, 0});
  rig->SetTrackingTarget(&player->transform());
  party.StepFrame();
  float firstStep = rig->transform().position().x;
  // Damping covers part of the way in one frame, so x lies strictly between its start and the
  // target.
  EXPECT_GT(firstStep, 0);
  EXPECT_LT(firstStep, 10);
  party.StepSeconds(5);
  EXPECT_NEAR(rig->transform().position().x, 10, 1e-2f);

  dev.Destroy(player);
  party.StepFrame();
  EXPECT_EQ(rig->trackingTarget(), nullptr);
  party.StepFrame();  // nothing to follow: no crash, no move
  EXPECT_NEAR(rig->transform().position().x, 10, 1e-2f);
}

TEST_F(CameraTest, HigherPriorityRigDrivesTheMainCamera) {
  auto* close = dev.CreateObject("Close")->AddComponent<anim::VirtualCamera>();
  close->priority = 20;
  close->ForceCameraPosition({1, 1, -2}, {});
  // Forced after the other rig, so a camera that obeyed the latest call would end up at (9, 9, -9)
  // and fail the test.
  rig->ForceCameraPosition({9, 9, -9}, {});
  party.StepFrame();
  EXPECT_TRUE(close->IsLive());
  EXPECT_FALSE(rig->IsLive());
  EXPECT_EQ(main->transform().position(), (Vec3{1, 1, -2}));
}

TEST(CameraProjection, WorldPointsLandOnTheScreenAroundTheCameraCentre) {
  engine::Party party;
  auto& dev = party.AddDevice("a");
  engine::DeviceScope scope(dev);
  auto* cam = dev.CreateObject("Main Camera")->AddComponent<anim::Camera>();
  // The size is half the visible height: 600 pixels span 10 units, or 60 pixels per unit.
  cam->orthographicSize = 5;
  cam->transform().SetPosition({2, 0, -10});
  auto p = cam->WorldToScreen({2, 5, 0}, 800, 600);
  EXPECT_FLOAT_EQ(p.x, 400);
  // Five units above the centre is 300 + 5 * 60 = 600, so screen y grows upwards from the bottom
  // edge.
  EXPECT_FLOAT_EQ(p.y, 600);
  p = cam->WorldToScreen({3, -5, 0}, 800, 600);
  // One unit right of the camera's x of 2 is 400 + 60.
  EXPECT_FLOAT_EQ(p.x, 460);
  EXPECT_FLOAT_EQ(p.y, 0);
}

}  // namespace
