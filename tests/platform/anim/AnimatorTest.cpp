/*
 * Checks how an animator picks, fades and resets its states, and how the resulting pose shapes a
 * character figure. The tests share a small controller with an idle and a singing state, and
 * advance time through the party, so fades follow the device's clock and its time scale. The last
 * test builds a whole character from a prefab and reads the animation's effect from the figure's
 * shapes.
 */
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/anim/CharacterFigure.h"
#include "platform/engine/Party.h"

using namespace hummbox;
using anim::Animator;
using anim::Motion;

namespace {

// Happy Idle is listed first, and the tests expect it as the state an animator starts in and
// returns to after Rebind.
std::shared_ptr<const anim::AnimatorController> Controller() {
  return std::make_shared<anim::AnimatorController>(
      anim::AnimatorController{"character", {{"Happy Idle", Motion::Idle, 2}, {"Singing", Motion::Sing, 0.8f}}});
}

class AnimatorTest : public ::testing::Test {
 protected:
  engine::Party party{0.05};
  engine::Device& dev = party.AddDevice("a");
  engine::DeviceScope scope{dev};
};

TEST_F(AnimatorTest, StatesAreFoundByNameOnTheBaseLayerOnly) {
  auto* g = dev.CreateObject("model");
  auto* bare = g->AddComponent<Animator>();
  EXPECT_FALSE(bare->HasController());
  EXPECT_FALSE(bare->HasState(0, "Singing"));
  auto* a = dev.CreateObject("model2")->AddComponent<Animator>(Controller());
  EXPECT_TRUE(a->HasController());
  EXPECT_TRUE(a->HasState(0, "Singing"));
  EXPECT_FALSE(a->HasState(0, "singing"));  // exact names
  EXPECT_FALSE(a->HasState(1, "Singing"));
  EXPECT_EQ(a->currentState(), "Happy Idle");
}

TEST_F(AnimatorTest, CrossFadeReachesItsStateAfterItsFixedTimeInGameTime) {
  auto* a = dev.CreateObject("model")->AddComponent<Animator>(Controller());
  party.StepSeconds(0.5);
  a->CrossFadeInFixedTime("Singing", 0.2f);
  EXPECT_TRUE(a->IsInTransition());
  EXPECT_EQ(a->nextState(), "Singing");
  party.StepSeconds(0.1);
  // 0.1 s of a 0.2 s fade is half way.
  EXPECT_NEAR(a->transitionProgress(), 0.5f, 1e-3f);
  dev.time().SetTimeScale(0);  // a paused game holds the fade
  // A full second would finish the fade five times over if it ran on unscaled time.
  party.StepSeconds(1);
  EXPECT_TRUE(a->IsInTransition());
  dev.time().SetTimeScale(1);
  party.StepSeconds(0.15);
  EXPECT_FALSE(a->IsInTransition());
  EXPECT_EQ(a->currentState(), "Singing");
  // 0.1 s before the pause plus 0.15 s after it; the paused second adds nothing.
  EXPECT_NEAR(a->stateTime(), 0.25f, 1e-3f);  // it started at its beginning when the fade began

  a->CrossFadeInFixedTime("Dancing", 0.2f);  // unknown: ignored
  EXPECT_FALSE(a->IsInTransition());
}

TEST_F(AnimatorTest, RebindAfterAModelSwapStartsTheDefaultStateAtItsRestPose) {
  auto* a = dev.CreateObject("model")->AddComponent<Animator>(Controller());
  a->CrossFadeInFixedTime("Singing", 0);
  party.StepSeconds(0.3);
  a->Rebind();
  // Advancing by zero adds no time, so the state time must still read 0 afterwards.
  a->Advance(0);
  EXPECT_EQ(a->currentState(), "Happy Idle");
  EXPECT_FLOAT_EQ(a->stateTime(), 0);
  EXPECT_FLOAT_EQ(a->pose().bob, 0);
}

TEST_F(AnimatorTest, SingingOpensTheFiguresMouthAndIdleKeepsItShut) {
  auto prefab = anim::MakeCharacterPrefab("Pabu", {}, Controller());
  auto* model = dev.Instantiate(prefab);
  auto* figure = model->GetComponent<anim::CharacterFigure>();
  auto* a = model->GetComponent<Animator>();
  // Takes the last shape as the mouth, so this depends on the order in which the figure lists its
  // shapes. Each call asks for the shapes again to see the current frame.
  auto mouthHeight = [&] { return figure->Shapes().back().size.y; };

  // The extreme start values make sure the first measured frame replaces them.
  float shut = 1e9f, widest = 0;
  for (int i = 0; i < 40; ++i) {
    party.StepFrame();
    shut = std::min(shut, mouthHeight());
    EXPECT_FLOAT_EQ(figure->pose().mouthOpen, 0);
  }
  a->CrossFadeInFixedTime("Singing", 0.1f);
  // The mouth may move from frame to frame, so the widest opening over the run is kept, against
  // the narrowest while idle.
  for (int i = 0; i < 40; ++i) {
    party.StepFrame();
    widest = std::max(widest, mouthHeight());
  }
  EXPECT_GT(widest, shut * 3);
  // The figure stands on its object's position and grows with its scale.
  model->transform().SetPosition({3, 1, 0});
  model->transform().SetLocalScale({2, 2, 2});
  // The first shape is taken as the body. No frame is stepped after the move, so the shapes must
  // follow the transform at once.
  auto body = figure->Shapes().front();
  EXPECT_NEAR(body.center.x, 3, 0.2f);
  // A scale of 2 doubles the styled width.
  EXPECT_NEAR(body.size.x, 2 * figure->style.bodyWidth, 1e-4f);
}

}  // namespace
