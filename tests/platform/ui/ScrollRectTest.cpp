/*
 * Moves a sideways ScrollRect by code, drag, wheel and frame steps, and checks where the content
 * ends up. The content is 300 units wider than its viewport, so normalized positions 0 and 1 put
 * its left edge at 100 and -200. The button at the start of the content shows whether a gesture
 * also counted as a click.
 */
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollRect.h"
#include "tests/platform/ui/UiFixture.h"

using namespace hummbox;
using namespace hummbox::ui;
using hummbox::ui::testing::UiFixture;

namespace {

// A 200 x 100 viewport at (100, 100) with a 500 x 100 row of content.
class Scroll : public UiFixture {
 protected:
  Scroll() {
    auto* view = Box("Store", {100, 100}, {200, 100});
    view->AddComponent<RectMask>();
    scroll = view->AddComponent<ScrollRect>();
    scroll->vertical = false;
    auto* c = device_.CreateObject("Content", view);
    content = &RectTransform::Of(*c);
    content->Place({0, 0}, {0, 0}, {500, 100});
    scroll->content = content;
    item = ButtonAt("Item", {0, 0}, {100, 100}, c);
    item->onClick.AddListener([this] { ++clicks; });
  }
  float Left() const { return content->ScreenRect().x; }
  ScrollRect* scroll;
  RectTransform* content;
  Button* item;
  int clicks = 0;
};

TEST_F(Scroll, NormalizedPositionsMoveTheContentAndAreClamped) {
  struct Case {
    float set, read, left;
  } cases[] = {{0, 0, 100}, {1, 1, -200}, {0.5f, 0.5f, -50}, {1.7f, 1, -200}, {-3, 0, 100}, {NAN, 0, 100}};
  for (const auto& c : cases) {
    scroll->SetHorizontalNormalizedPosition(c.set);
    EXPECT_NEAR(scroll->horizontalNormalizedPosition(), c.read, 1e-5f) << c.set;
    EXPECT_NEAR(Left(), c.left, 1e-3f) << c.set;
  }
  // Content no larger than the view does not move.
  scroll->SetVerticalNormalizedPosition(1);
  // The content is as tall as the viewport, 100, so there is no vertical range to move in.
  EXPECT_EQ(scroll->verticalNormalizedPosition(), 0);
  EXPECT_EQ(content->ScreenRect().y, 100);
}

TEST_F(Scroll, ADragScrollsWithinBoundsAndIsNeverAClick) {
  screen_->PointerDown({150, 150});
  screen_->PointerMove({120, 150});  // past the drag threshold
  screen_->PointerMove({90, 150});
  screen_->PointerUp({90, 150});
  EXPECT_EQ(clicks, 0);
  // The pointer went from 150 to 90, and all 60 units count, including the part before the drag
  // was recognised.
  EXPECT_NEAR(Left(), 100 - 60, 1e-3f);

  // Ends any glide left over from the first drag before the second begins.
  scroll->StopMovement();
  screen_->PointerDown({150, 150});
  screen_->PointerMove({-900, 150});  // far beyond the end
  screen_->PointerUp({-900, 150});
  EXPECT_NEAR(scroll->horizontalNormalizedPosition(), 1, 1e-5f);
  EXPECT_EQ(scroll->velocity(), (Vec2{0, 0}));  // stopped at the bound

  scroll->SetHorizontalNormalizedPosition(0);
  // Back at position 0 the item lies under (150, 150) again, and a press without movement is a
  // click.
  Click({150, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(Scroll, TheViewportClipsThePointerAndTheWheelScrolls) {
  scroll->SetHorizontalNormalizedPosition(1);  // the item now lies left of the viewport
  Click({50, 150});
  EXPECT_EQ(clicks, 0);
  // Vertical scrolling is off, so the wheel's y value acts on the horizontal axis; a positive one
  // moves back from the end towards the start.
  screen_->Scroll({150, 150}, {0, 1});  // a plain wheel scrolls a row sideways
  EXPECT_LT(scroll->horizontalNormalizedPosition(), 1);
}

// The drag covers 30 of the 300 units of range, so there is room left to glide. Movement after the
// release happens in StepFrame, which advances the manual clock.
TEST_F(Scroll, AGlideAfterADragSlowsDownAndStopMovementEndsIt) {
  screen_->PointerDown({250, 150});
  screen_->PointerMove({230, 150});
  screen_->PointerMove({220, 150});
  screen_->PointerUp({220, 150});
  float afterDrag = Left();
  StepFrame();
  StepFrame();
  EXPECT_LT(Left(), afterDrag);  // kept moving left
  scroll->StopMovement();
  float stopped = Left();
  StepFrame();
  EXPECT_EQ(Left(), stopped);
}

TEST_F(Scroll, AForcedRebuildMeasuresContentMadeFromTemplates) {
  auto* row = content->gameObject().AddComponent<HorizontalLayoutGroup>();
  row->spacing = 0;
  // Without the width fit the content would keep its fixed 500 units.
  content->gameObject().AddComponent<ContentSizeFitter>()->fitWidth = true;
  for (int i = 0; i < 5; ++i) Box("Card", {0, 0}, {150, 100}, &content->gameObject());
  ForceRebuildLayoutImmediate(*content);
  // The existing Item gives 100 and the five cards 150 each, 850 in all.
  EXPECT_EQ(content->rect().width, 100 + 5 * 150);
  scroll->SetHorizontalNormalizedPosition(1);
  // At position 1 the content's right edge meets the viewport's, at 100 + 200 = 300.
  EXPECT_NEAR(content->ScreenRect().xMax(), 300, 1e-3f);
}

}  // namespace
