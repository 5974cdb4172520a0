// The interface helpers: a button's press and release, its click sound and haptic pulse (and
// their absence), its dimmed look; the safe-area anchors, the canvas blend by screen shape and
// the endless pulse.
#include <gtest/gtest.h>

#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/engine/Party.h"
#include "platform/haptics/Haptics.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "scenes/UiSounds.h"
#include "services/AudioManager.h"
#include "services/SettingsManager.h"
#include "shell/BubbleEffect.h"
#include "shell/SafeArea.h"
#include "shell/ScreenShapeScaling.h"
#include "shell/UI_Button.h"

namespace hummbox::shell::test {
namespace {

using haptics::Preset;

// Exercises the interface helpers on one simulated phone, then reads back scale, alpha, anchors,
// sounds and haptic pulses. The fixture gives each test an audio manager and a canvas. MakeButton
// adds the pressable object, and Press sends a touch through the screen to the spot where it sits.
// A test must assign button before calling Press, which reads its scale. No settings controller
// exists until a test calls AddSettings, and without one no pulse is played. Frames last a
// sixtieth of a second, so the usual 20 frames give an animation a third of a second to finish.
class HelpersTest : public ::testing::Test {
 protected:
  // Member initialisers run before this body, so dev is ready here although it is declared further
  // down. The button stays null until a test makes one.
  HelpersTest() {
    engine::GameObject* audioObject = dev.CreateObject("Audio");
    auto* audio = audioObject->AddComponent<services::AudioManager>();
    audio->m_UISource = dev.CreateObject("UISource", audioObject)->AddComponent<audio::AudioSource>();
    canvas = dev.CreateObject("Canvas");
    canvas->AddComponent<ui::Canvas>();
  }
  // A 200 × 200 button in the middle of the screen with the common feel.
  UI_Button* MakeButton(bool withButton = true) {
    engine::GameObject* g = dev.CreateObject("Pressable", canvas);
    ui::RectTransform::Of(*g).Place({0.5f, 0.5f}, {0, 0}, {200, 200});
    g->AddComponent<ui::Image>();
    if (withButton) g->AddComponent<ui::Button>();
    g->AddComponent<ui::CanvasGroup>();
    auto* feel = g->AddComponent<UI_Button>();
    feel->m_EnabledClickClip = scenes::UiSounds::Of(dev).click();
    feel->m_DisabledClickClip = scenes::UiSounds::Of(dev).disabledClick();
    party.StepFrame();
    return feel;
  }
  // This is the point that MakeButton's anchor of 0.5, 0.5 with zero offset gives, so a touch here
  // lands on the button at whatever size the screen has.
  ui::Vec2 Middle() {
    ui::Screen& s = ui::Screen::Of(dev);
    return {s.width() / 2.0f, s.height() / 2.0f};
  }
  float Scale(UI_Button* b) { return b->gameObject().transform().localScale().x; }
  // Presses, holds for the animation and lets go over the button.
  void Press(float& downScale) {
    ui::Screen::Of(dev).PointerDown(Middle());
    party.StepFrames(20);
    // The scale has to be read before the pointer goes up, because the release springs it back
    // towards 1.
    downScale = Scale(button);
    // No frame is stepped after the release. Clicks, sounds and pulses can be checked at once, but
    // a test must step frames itself before it expects the scale to be back at 1.
    ui::Screen::Of(dev).PointerUp(Middle());
  }
  int UiOneShots() { return services::AudioManager::Instance()->m_UISource->activeOneShotCount(); }
  const std::vector<Preset>& Pulses() { return haptics::Haptics::Of(dev).played(); }
  services::SettingsManager* AddSettings() {
    return dev.CreateObject("Settings")->AddComponent<services::SettingsManager>();
  }

  engine::Party party{1.0 / 60};
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  engine::GameObject* canvas = nullptr;
  UI_Button* button = nullptr;
};

TEST_F(HelpersTest, APressShrinksAndReleasesPlaysTheClickAndALightPulse) {
  AddSettings();
  button = MakeButton();
  int clicks = 0;
  button->GetComponent<ui::Button>()->onClick.AddListener([&] { ++clicks; });
  float down = 0;
  Press(down);
  EXPECT_NEAR(down, 0.8f, 1e-4f);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(UiOneShots(), 1);
  // Comparing the whole list also rules out a second pulse, for example one on the press and
  // another on the release.
  EXPECT_EQ(Pulses(), std::vector<Preset>{Preset::LightImpact});
  party.StepFrames(20);
  EXPECT_NEAR(Scale(button), 1, 1e-4f);
}

TEST_F(HelpersTest, MarkedNotInteractableItLooksDimmedStaysClickableAndWarns) {
  AddSettings();
  button = MakeButton();
  // The mark belongs to UI_Button and leaves the ui::Button beside it working, which is why the
  // click count below still reaches 1.
  button->SetInteractable(false);
  EXPECT_EQ(button->GetComponent<ui::CanvasGroup>()->alpha, 0.5f);
  int clicks = 0;
  button->GetComponent<ui::Button>()->onClick.AddListener([&] { ++clicks; });
  // Starting at 0.9 makes both scale checks meaningful: a shrink would move it towards 0.8, and
  // the spring back to 1 is a visible change. From 1, the final check would pass even if the
  // release did nothing.
  button->gameObject().transform().SetLocalScale({0.9f, 0.9f, 1});
  float down = 0;
  Press(down);
  EXPECT_NEAR(down, 0.9f, 1e-4f) << "no shrink";
  EXPECT_EQ(clicks, 1) << "the screen's own handler still hears it";
  EXPECT_EQ(UiOneShots(), 1);
  EXPECT_EQ(Pulses(), std::vector<Preset>{Preset::Warning});
  party.StepFrames(20);
  EXPECT_NEAR(Scale(button), 1, 1e-4f) << "the release still springs back";
  button->SetInteractable(true);
  EXPECT_EQ(button->GetComponent<ui::CanvasGroup>()->alpha, 1);
}

TEST_F(HelpersTest, HapticsOffOrNoSettingsPlaysTheSoundButNoPulse) {
  // Each of the three presses lacks one condition for a pulse: first there is no settings
  // controller, then the setting is off, then the button's own flag is off while the setting is
  // on.
  button = MakeButton();
  float down = 0;
  Press(down);
  EXPECT_EQ(UiOneShots(), 1);
  EXPECT_TRUE(Pulses().empty()) << "no settings controller: no pulse";
  services::SettingsManager* settings = AddSettings();
  settings->HapticsIsOn = false;
  // Lets the previous release finish, so that the next press starts from rest.
  party.StepFrames(20);
  Press(down);
  EXPECT_TRUE(Pulses().empty());
  button->m_EnableHapticsFeedback = false;
  settings->HapticsIsOn = true;
  party.StepFrames(20);
  Press(down);
  EXPECT_TRUE(Pulses().empty());
}

TEST_F(HelpersTest, WithoutAButtonPressAndReleaseAnimateButNothingSounds) {
  // With the settings present, the missing pulse can only be due to the missing ui::Button, not to
  // a missing controller.
  AddSettings();
  button = MakeButton(false);
  float down = 0;
  Press(down);
  EXPECT_NEAR(down, 0.8f, 1e-4f);
  party.StepFrames(20);
  EXPECT_NEAR(Scale(button), 1, 1e-4f);
  EXPECT_EQ(UiOneShots(), 0);
  EXPECT_TRUE(Pulses().empty());
}

TEST_F(HelpersTest, SafeAreaAnchorsFollowTheScreensClearPart) {
  ui::Screen& screen = ui::Screen::Of(dev);
  // Every call makes a new object and steps no frame, so SafeArea has to set the anchors as it is
  // added, from the screen as it is at that moment.
  auto anchors = [&] {
    engine::GameObject* g = dev.CreateObject("Safe", canvas);
    g->AddComponent<SafeArea>();
    ui::RectTransform& rt = ui::RectTransform::Of(*g);
    return std::pair{rt.anchorMin(), rt.anchorMax()};
  };
  auto [min, max] = anchors();
  EXPECT_EQ(min.x, 0);
  EXPECT_EQ(min.y, 0);
  EXPECT_EQ(max.x, 1);
  EXPECT_EQ(max.y, 1);
  const float w = static_cast<float>(screen.width()), h = static_cast<float>(screen.height());
  // The anchors are the clear part divided by the screen size: the lower one is 0.05h / h = 0.05,
  // the upper one (0.05h + 0.9h) / h = 0.95, and the full width gives 1.
  screen.SimulateSafeArea(ui::Rect{0, 0.05f * h, w, 0.9f * h});
  auto [min2, max2] = anchors();
  EXPECT_NEAR(min2.y, 0.05f, 1e-5f);
  EXPECT_NEAR(max2.y, 0.95f, 1e-5f);
  EXPECT_NEAR(max2.x, 1, 1e-5f);
}

TEST_F(HelpersTest, TheCanvasBlendFollowsTheScreensShape) {
  struct Case {
    int w, h;
    float blend;
  } cases[] = {{2048, 1536, 0.3f}, {2340, 1080, 0.5f}, {1700, 1000, 0.5f}, {1000, 1000, 0.3f}, {1080, 1920, 0.5f}};
  // What counts is the longer side over the shorter: 1.33 and 1.0 give 0.3, while 1.7 and 2.17
  // give 0.5. The upright 1080 by 1920 screen has a width over height of only 0.56 but still gets
  // 0.5, as 1920 / 1080 is 1.78.
  for (const Case& c : cases) {
    ui::Screen::Of(dev).SetSize(c.w, c.h);
    engine::GameObject* g = dev.CreateObject("Scaled");
    g->AddComponent<ui::Canvas>();
    auto* scaler = g->AddComponent<ui::CanvasScaler>();
    // Comes last because the blend is read without stepping a frame, so the screen size and the
    // scaler must already be in place.
    g->AddComponent<AspectRatio>();
    EXPECT_EQ(scaler->matchWidthOrHeight, c.blend) << c.w << "x" << c.h;
  }
}

TEST_F(HelpersTest, ThePulseRunsUntilStoppedAndEndsAtScaleOne) {
  engine::GameObject* g = dev.CreateObject("Badge", canvas);
  // Set before the effect is added, since the pulse swings between this starting scale and 2.2. A
  // start other than 1 also shows that stopping goes to 1 and not back to where it began.
  g->transform().SetLocalScale({2, 2, 1});
  auto* bubble = g->AddComponent<BubbleEffect>();
  party.StepFrames(15);  // a quarter second into the first leg
  const float mid = g->transform().localScale().x;
  EXPECT_GT(mid, 2);
  EXPECT_LT(mid, 2.2f);
  // Ten more seconds take the pulse through many legs, so the bounds below would catch a scale
  // that drifts from one leg to the next.
  party.StepFrames(600);
  EXPECT_TRUE(bubble->IsPulsing());
  EXPECT_LE(g->transform().localScale().x, 2.2f + 1e-4f);
  EXPECT_GE(g->transform().localScale().x, 2 - 1e-4f);
  bubble->StopBubbleAnimation();
  party.StepFrames(2);
  EXPECT_FALSE(bubble->IsPulsing());
  EXPECT_EQ(g->transform().localScale().x, 1);
}

}  // namespace
}  // namespace hummbox::shell::test
