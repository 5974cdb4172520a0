// The panel that keeps clear of the on-screen keyboard: how far it lifts for each keyboard,
// panel position and canvas scale, how it glides back, and that it stays put where it cannot work.
#include <gtest/gtest.h>

#include <cmath>

#include "multiplayer/KeepAboveKeyboard.h"
#include "platform/engine/Log.h"
#include "platform/engine/Party.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace hummbox::multiplayer {
namespace {

struct KeyboardPhone {
  // A 1000 × 2000 screen; the panel's bottom edge `bottomUnits` up from the screen's bottom, in
  // a canvas of `scale` pixels per unit.
  KeyboardPhone(float bottomUnits, float scale = 1, ui::RenderMode mode = ui::RenderMode::ScreenSpaceOverlay) {
    ui::Screen::Of(dev).SetSize(1000, 2000);
    engine::GameObject* canvas = dev.CreateObject("Canvas");
    auto* c = canvas->AddComponent<ui::Canvas>();
    c->renderMode = mode;
    auto* scaler = canvas->AddComponent<ui::CanvasScaler>();
    scaler->uiScaleMode = ui::ScaleMode::ConstantPixelSize;
    scaler->constantScaleFactor = scale;
    engine::GameObject* area = dev.CreateObject("Area", canvas);
    ui::RectTransform::Of(*area).Stretch();
    engine::GameObject* box = dev.CreateObject("JoinPanel", area);
    box->SetActive(false);
    ui::RectTransform::Of(*box).Place({0.5f, 0}, {0, bottomUnits}, {400, 300});
    field = dev.CreateObject("CodeField", box)->AddComponent<ui::InputField>();
    keep = box->AddComponent<KeepAboveKeyboard>();
    keep->inputFields = {nullptr, field};  // an unset entry is passed over
    panel = &ui::RectTransform::Of(*box);
    box->SetActive(true);
    party.StepFrame();
  }
  void Settle() { party.StepSeconds(3); }  // e^(-45): at the target

  engine::Party party{1.0 / 60};
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  ui::InputField* field = nullptr;
  KeepAboveKeyboard* keep = nullptr;
  ui::RectTransform* panel = nullptr;
};

TEST(KeepAboveKeyboard, LiftTable) {
  struct Case {
    const char* why;
    float bottomUnits, scale;
    bool keyboardOn, focused;
    float keyboardPixels;
    float lift;  // in the parent's units
  } cases[] = {
      {"no reported height: 0.45 of 2000 px", 0, 1, true, true, 0, 900 + 24},
      {"clear of it already", 1000, 1, true, true, 600, 0},
      {"just far enough", 100, 1, true, true, 600, 524},
      {"the canvas's scale counts", 100, 2, true, true, 600, (600 + 24 - 200) / 2.0f},
      {"field without focus", 0, 1, true, false, 600, 0},
      {"no on-screen keyboard", 0, 1, false, true, 600, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    KeyboardPhone t(c.bottomUnits, c.scale);
    ui::Screen::Of(t.dev).SimulateKeyboard(c.keyboardOn, c.keyboardPixels);
    if (c.focused) t.field->ActivateInputField();
    t.Settle();
    EXPECT_NEAR(t.panel->anchoredPosition().y - c.bottomUnits, c.lift, 0.01);
    EXPECT_NEAR(t.keep->CurrentOffset(), c.lift, 0.01);
  }
}

TEST(KeepAboveKeyboard, GlidesBackWhenTheFieldLetsGo) {
  KeyboardPhone t(100);
  t.dev.time().SetTimeScale(0.5f);  // the glide keeps its pace in a slowed or paused game
  ui::Screen::Of(t.dev).SimulateKeyboard(true, 600);
  t.field->ActivateInputField();
  t.Settle();
  ASSERT_NEAR(t.keep->CurrentOffset(), 524, 0.01);
  t.field->DeactivateInputField();
  t.party.StepFrames(6);  // 0.1 s: 1 - e^(-1.5) ≈ 78 % of the way back
  EXPECT_NEAR(t.keep->CurrentOffset(), 524 * std::exp(-1.5f), 0.5);
  t.Settle();
  EXPECT_NEAR(t.panel->anchoredPosition().y, 100, 0.01);
}

TEST(KeepAboveKeyboard, DisabledWhileLiftedItIsBackAtRestAtOnce) {
  KeyboardPhone t(100);
  ui::Screen::Of(t.dev).SimulateKeyboard(true, 600);
  t.field->ActivateInputField();
  t.Settle();
  t.keep->SetEnabled(false);
  EXPECT_EQ(t.panel->anchoredPosition().y, 100);
  EXPECT_EQ(t.keep->CurrentOffset(), 0);
}

TEST(KeepAboveKeyboard, ATouchScreenRaisesItsKeyboardAreaForTheFocusedField) {
  engine::Party party{1.0 / 60};
  engine::Device& dev = party.AddDevice("phone");
  ui::ScreenConfig config;
  config.width = 1000;
  config.height = 2000;
  config.touchKeyboardHeight = 800;
  ui::Screen& screen = dev.AddService<ui::Screen>(dev, config);
  engine::DeviceScope scope(dev);
  auto* field = dev.CreateObject("Field")->AddComponent<ui::InputField>();
  EXPECT_EQ(screen.keyboardArea().height, 0);  // down while nothing has the focus
  field->ActivateInputField();
  EXPECT_TRUE(screen.keyboardVisible());
  EXPECT_EQ(screen.keyboardArea().y, 0);
  EXPECT_EQ(screen.keyboardArea().width, 1000);
  EXPECT_EQ(screen.keyboardArea().height, 800);
  field->DeactivateInputField();
  EXPECT_EQ(screen.keyboardArea().height, 0);
}

TEST(KeepAboveKeyboard, OutsideAScreenOverlayCanvasItSwitchesItselfOff) {
  KeyboardPhone t(100, 1, ui::RenderMode::ScreenSpaceCamera);
  EXPECT_FALSE(t.keep->enabled());
  EXPECT_EQ(t.dev.log().Lines(engine::LogLevel::Error).size(), 1u);
  ui::Screen::Of(t.dev).SimulateKeyboard(true, 600);
  t.field->ActivateInputField();
  t.Settle();
  EXPECT_EQ(t.panel->anchoredPosition().y, 100);
}

}  // namespace
}  // namespace hummbox::multiplayer
