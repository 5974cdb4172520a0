#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/engine/Party.h"
#include "platform/tween/Tweens.h"

using namespace hummbox;
using engine::Vec3;
using tween::Ease;
using tween::LoopType;

namespace {

TEST(EaseTest, CurvesMatchTheirFormulas) {
  const float pi = std::numbers::pi_v<float>;
  struct Case {
    Ease ease;
    float t;
    float expected;
  } cases[] = {
      {Ease::Linear, 0.3f, 0.3f},     {Ease::InOutSine, 0.25f, -(std::cos(pi * 0.25f) - 1) / 2},
      {Ease::InOutSine, 0.5f, 0.5f},  {Ease::OutSine, 0.5f, std::sin(pi * 0.25f)},
      {Ease::Default, 0.5f, 0.75f},   {Ease::OutSine, 1.5f, 1.0f},  // clamped
      {Ease::InOutSine, -1.0f, 0.0f},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(tween::Evaluate(c.ease, c.t), c.expected, 1e-5f) << int(c.ease) << " t=" << c.t;
  for (Ease e : {Ease::Default, Ease::Linear, Ease::InOutSine, Ease::OutSine}) {
    EXPECT_FLOAT_EQ(tween::Evaluate(e, 0), 0);
    EXPECT_FLOAT_EQ(tween::Evaluate(e, 1), 1);
  }
}

class TweensTest : public ::testing::Test {
 protected:
  TweensTest() { party.StepFrame(); }
  // Steps until `seconds` of clock time have passed since the fixture started its clock.
  void StepTo(double seconds) {
    while (party.clock().Now() < start + seconds - 1e-9) party.StepFrame();
  }
  engine::Party party{0.25};
  engine::Device& dev = party.AddDevice("a");
  engine::DeviceScope scope{dev};
  double start = 0.25;  // the clock after the first frame
};

TEST_F(TweensTest, CycleArithmeticForEachLoopMode) {
  struct Sample {
    double at;
    float value;
  };
  struct Case {
    const char* name;
    int cycles;
    LoopType type;
    std::vector<Sample> samples;
    bool completes;
  } cases[] = {
      {"once", 1, LoopType::Restart, {{0.25, 2.5f}, {0.75, 7.5f}, {1.0, 10}, {2.0, 10}}, true},
      {"three restarts", 3, LoopType::Restart, {{0.25, 2.5f}, {1.25, 2.5f}, {2.75, 7.5f}, {3.0, 10}}, true},
      {"yoyo pair", 2, LoopType::Yoyo, {{0.25, 2.5f}, {1.25, 7.5f}, {1.75, 2.5f}, {2.0, 0}, {3.0, 0}}, true},
      {"yoyo triple ends at the far end", 3, LoopType::Yoyo, {{1.5, 5}, {2.25, 2.5f}, {3.0, 10}}, true},
      {"endless yoyo", tween::kInfinite, LoopType::Yoyo, {{0.5, 5}, {1.25, 7.5f}, {50.25, 2.5f}, {51.75, 2.5f}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start = party.clock().Now();
    float last = -1;
    int completions = 0;
    auto t = tween::To(0, 10, 1, [&](float v) { last = v; })
                 .SetEase(Ease::Linear)
                 .SetLoops(c.cycles, c.type)
                 .OnComplete([&] { ++completions; });
    for (const auto& s : c.samples) {
      StepTo(s.at);
      EXPECT_NEAR(last, s.value, 1e-4f) << "at " << s.at;
    }
    EXPECT_EQ(completions, c.completes ? 1 : 0);
    EXPECT_EQ(t.IsActive(), !c.completes);
    t.Stop();
  }
}

TEST_F(TweensTest, GameTimeTweensHoldAtTimeScaleZeroWhileRealTimeOnesRun) {
  float game = 0, real = 0;
  tween::To(0, 1, 1, [&](float v) { game = v; }).SetEase(Ease::Linear);
  tween::To(0, 1, 1, [&](float v) { real = v; }).SetEase(Ease::Linear).SetUpdate(true);
  bool delayed = false;
  tween::DelayedCall(0.5f, [&] { delayed = true; });
  StepTo(0.25);
  dev.time().SetTimeScale(0);
  StepTo(0.75);
  EXPECT_FLOAT_EQ(game, 0.25f);
  EXPECT_FLOAT_EQ(real, 0.75f);
  EXPECT_FALSE(delayed);
  dev.time().SetTimeScale(1);
  StepTo(1.0);
  EXPECT_FLOAT_EQ(game, 0.5f);
  EXPECT_TRUE(delayed);
}

TEST_F(TweensTest, ScaleTweenReadsItsStartAfterTheDelayAndEndsSilentlyWithItsTarget) {
  auto* g = dev.CreateObject("badge");
  g->transform().SetLocalScale({2, 2, 2});
  bool done = false;
  auto t = tween::ScaleTo(*g, {4, 4, 2}, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnComplete([&] { done = true; });
  StepTo(0.25);
  g->transform().SetLocalScale({1, 1, 1});  // changed before the tween begins: it starts from here
  StepTo(1.0);
  EXPECT_EQ(g->transform().localScale(), (Vec3{2.5f, 2.5f, 1.5f}));

  dev.Destroy(g);
  StepTo(2.0);
  EXPECT_FALSE(t.IsActive());
  EXPECT_FALSE(done);
  EXPECT_EQ(tween::Tweens::Of(dev).ActiveCount(), 0u);
}

TEST_F(TweensTest, LinkedDelayIsKilledWithItsOwnerAndStopSkipsCompletion) {
  auto* hud = dev.CreateObject("hud");
  int fired = 0;
  tween::DelayedCall(1, [&] { ++fired; }).SetLink(*hud);
  float value = -1;
  auto glide = tween::To(0, 1, 1, [&](float v) { value = v; }).SetEase(Ease::Linear).OnComplete([&] { ++fired; });
  StepTo(0.5);
  dev.Destroy(hud);
  glide.Stop();
  StepTo(2);
  EXPECT_EQ(fired, 0);
  EXPECT_FLOAT_EQ(value, 0.5f);
  EXPECT_FALSE(glide.IsActive());
}

TEST_F(TweensTest, CompleteJumpsToTheEndAndAThrowingCallbackEndsOnlyItsTween) {
  float value = 0;
  bool done = false;
  auto t = tween::To(0, 8, 1, [&](float v) { value = v; }).SetLoops(2, LoopType::Yoyo).OnComplete([&] { done = true; });
  t.Complete();
  EXPECT_FLOAT_EQ(value, 0);  // an even yoyo ends where it began
  EXPECT_TRUE(done);

  tween::To(0, 1, 1, [](float) { throw std::runtime_error("boom"); });
  float other = 0;
  tween::To(0, 1, 1, [&](float v) { other = v; }).SetEase(Ease::Linear);
  StepTo(0.5);
  EXPECT_FLOAT_EQ(other, 0.5f);
  EXPECT_EQ(dev.log().Lines(engine::LogLevel::Error).size(), 1u);
  EXPECT_EQ(tween::Tweens::Of(dev).ActiveCount(), 1u);
}

TEST_F(TweensTest, ALaterTweenOfTheSamePropertyWins) {
  auto* button = dev.CreateObject("button");
  tween::ScaleTo(*button, {0.8f, 0.8f, 1}, 0.5f).SetEase(Ease::Linear);  // pointer down
  StepTo(0.25);
  tween::ScaleTo(*button, {1, 1, 1}, 0.5f).SetEase(Ease::Linear);  // pointer up before the press ends
  StepTo(1.0);
  EXPECT_EQ(button->transform().localScale(), (Vec3{1, 1, 1}));
}

}  // namespace
