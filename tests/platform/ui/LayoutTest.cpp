#include <cmath>

#include "platform/ui/LayoutGroup.h"
#include "tests/platform/ui/UiFixture.h"

using namespace hummbox;
using namespace hummbox::ui;
using hummbox::ui::testing::UiFixture;

namespace {

void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 0.01f) << what;
  EXPECT_NEAR(got.y, want.y, 0.01f) << what;
  EXPECT_NEAR(got.width, want.width, 0.01f) << what;
  EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

TEST(CanvasScaler, BlendsWidthAndHeightFitOnALogScale) {
  struct Case {
    Vec2 screen;
    float match;
    float factor;
  } cases[] = {
      {{1080, 1920}, 0.5f, 1.0f},  // the reference itself
      {{540, 960}, 0.0f, 0.5f},    // half size, fit the width
      {{2160, 1920}, 0.0f, 2.0f},  // twice as wide, fit the width
      {{2160, 1920}, 1.0f, 1.0f},  // ... fit the height
      {{2160, 1920}, 0.5f, std::sqrt(2.0f)},
      {{1080, 3840}, 0.5f, std::sqrt(2.0f)},
  };
  CanvasScaler scaler;  // reference 1080 x 1920
  for (const auto& c : cases) {
    scaler.matchWidthOrHeight = c.match;
    EXPECT_NEAR(scaler.ScaleFactorFor(c.screen), c.factor, 1e-4f)
        << c.screen.x << "x" << c.screen.y << " m=" << c.match;
  }
  scaler.referenceResolution = {0, 0};
  EXPECT_EQ(scaler.ScaleFactorFor({1080, 1920}), 1.0f);  // a broken reference never divides by zero
}

// Anchored panels land where designers expect at several screen sizes.
TEST(RectTransform, AnchorsPivotAndScalingPlaceRectanglesOnTheScreen) {
  struct Case {
    int w, h;
    Rect stretched;  // inset 10 left, 20 bottom, 30 right, 40 top (canvas units)
    Rect topRight;   // 100 x 50 pinned 5 units in from the top-right corner
    Rect centred;    // 200 x 100, pivot centre, 0.8 scale
  } cases[] = {
      // Canvas units are pixels at the reference size.
      {1080, 1920, {10, 20, 1040, 1860}, {975, 1865, 100, 50}, {460, 920, 160, 80}},
      // Half the reference: every canvas unit is half a pixel.
      {540, 960, {5, 10, 520, 930}, {487.5f, 932.5f, 50, 25}, {230, 460, 80, 40}},
      // A wide screen fitted by the width (match 0): factor 2, the canvas is 1080 x 960 units.
      {2160, 1920, {20, 40, 2080, 1800}, {1950, 1810, 200, 100}, {920, 880, 320, 160}},
  };
  for (const auto& c : cases) {
    engine::Device device;
    engine::DeviceScope scope(device);
    ScreenConfig cfg;
    cfg.width = c.w;
    cfg.height = c.h;
    device.AddService<Screen>(device, cfg);
    auto* canvas = device.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<CanvasScaler>()->matchWidthOrHeight = 0;
    auto* panel = device.CreateObject("Panel", canvas);
    RectTransform::Of(*panel).Stretch(10, 20, 30, 40);
    auto* badge = device.CreateObject("Badge", panel);
    auto& b = RectTransform::Of(*badge);
    b.SetAnchors({1, 1}, {1, 1});
    b.SetPivot({1, 1});
    b.SetAnchoredPosition({-5 + 30, -5 + 40});  // back out of the panel's insets
    b.SetSizeDelta({100, 50});
    auto* middle = device.CreateObject("Middle", canvas);
    RectTransform::Of(*middle).SetSizeDelta({200, 100});
    middle->transform().SetLocalScale({0.8f, 0.8f, 1});

    std::string what = std::to_string(c.w) + "x" + std::to_string(c.h);
    ExpectRect(RectTransform::Of(*panel).ScreenRect(), c.stretched, what + " stretched");
    ExpectRect(b.ScreenRect(), c.topRight, what + " top-right");
    ExpectRect(RectTransform::Of(*middle).ScreenRect(), c.centred, what + " centred");
  }
}

TEST_F(UiFixture, WorldCornersAndTheirInverseRoundTripThroughNestedScales) {
  auto* outer = Box("Outer", {50, 40}, {200, 100});
  outer->transform().SetLocalScale({2, 2, 1});
  auto* inner = Box("Inner", {10, 10}, {30, 20}, outer);
  auto& rt = RectTransform::Of(*inner);
  auto corners = rt.GetWorldCorners();
  // Lower-left, upper-left, upper-right, lower-right; the outer scale doubles the inner offset
  // from the outer pivot (its lower-left corner) and the inner size.
  EXPECT_EQ(corners[0], (Vec2{70, 60}));
  EXPECT_EQ(corners[1], (Vec2{70, 100}));
  EXPECT_EQ(corners[2], (Vec2{130, 100}));
  EXPECT_EQ(corners[3], (Vec2{130, 60}));
  // Screen points map back into the inner rectangle's local space (pivot at its lower-left).
  EXPECT_EQ(rt.InverseTransformPoint(corners[2]), (Vec2{30, 20}));
  EXPECT_EQ(rt.InverseTransformPoint({100, 80}), (Vec2{15, 10}));
}

TEST_F(UiFixture, SafeAreaAndKeyboardFollowWhatIsSimulated) {
  EXPECT_EQ(screen_->safeArea(), (Rect{0, 0, 400, 300}));
  screen_->SimulateSafeArea(Rect{0, 20, 400, 260});
  EXPECT_EQ(screen_->safeArea(), (Rect{0, 20, 400, 260}));
  EXPECT_FALSE(screen_->keyboardVisible());  // a desktop never shows one by itself
}

TEST_F(UiFixture, VerticalGroupStacksActiveRowsAndTheFitterSizesTheContent) {
  auto* list = device_.CreateObject("List", canvasObject_);
  auto& lrt = RectTransform::Of(*list);
  lrt.Place({0, 1}, {0, 0}, {200, 0});  // pinned to the top-left corner of the screen
  auto* group = list->AddComponent<VerticalLayoutGroup>();
  group->padding = {5, 5, 10, 10};
  group->spacing = 4;
  group->childControlWidth = true;
  list->AddComponent<ContentSizeFitter>();
  engine::Prefab row{"Row", [](engine::GameObject& g) {
                       RectTransform::Of(g).SetSizeDelta({50, 30});
                       g.AddComponent<Image>();
                     }};
  std::vector<engine::GameObject*> rows;
  for (int i = 0; i < 3; ++i) rows.push_back(device_.Instantiate(row, list));
  rows[1]->AddComponent<LayoutElement>()->preferredHeight = 60;
  auto* hidden = device_.Instantiate(row, list);
  hidden->SetActive(false);

  ForceRebuildLayoutImmediate(lrt);
  // 10 + 30 + 4 + 60 + 4 + 30 + 10: the hidden row takes no room.
  EXPECT_FLOAT_EQ(lrt.rect().height, 148);
  ExpectRect(RectTransform::Of(*rows[0]).ScreenRect(), {5, 300 - 10 - 30, 190, 30}, "row 0");
  ExpectRect(RectTransform::Of(*rows[1]).ScreenRect(), {5, 300 - 44 - 60, 190, 60}, "row 1");
  ExpectRect(RectTransform::Of(*rows[2]).ScreenRect(), {5, 300 - 108 - 30, 190, 30}, "row 2");

  // Bring to front: the last sibling is laid out (and drawn) last.
  rows[0]->SetAsLastSibling();
  ForceRebuildLayoutImmediate(lrt);
  ExpectRect(RectTransform::Of(*rows[0]).ScreenRect(), {5, 300 - 108 - 30, 190, 30}, "row 0 moved last");
}

TEST_F(UiFixture, HorizontalGroupPlacesChildrenLeftToRight) {
  auto* bar = Box("Bar", {0, 0}, {300, 50});
  auto* group = bar->AddComponent<HorizontalLayoutGroup>();
  group->padding.left = 10;
  group->spacing = 5;
  group->childControlHeight = true;
  auto* a = Box("A", {0, 0}, {40, 10}, bar);
  auto* b = Box("B", {0, 0}, {60, 10}, bar);
  screen_->UpdateLayout();
  ExpectRect(RectTransform::Of(*a).ScreenRect(), {10, 0, 40, 50}, "A");
  ExpectRect(RectTransform::Of(*b).ScreenRect(), {55, 0, 60, 50}, "B");
}

}  // namespace
