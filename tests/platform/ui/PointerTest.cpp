/*
 * Sends simulated presses, moves and releases to a Screen and checks which widgets hear them. Back
 * and Front overlap in one square, so where a press lands, and what was done to the buttons
 * beforehand, decides whose counter rises. The routing table builds a new world for each row,
 * while the fixture tests get theirs from the test framework. The later tests go through UiDriver,
 * which finds a widget by name or path, clicks it and reports a result, so both that result and
 * the handler's count are checked.
 */
#include <functional>
#include <string>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiDriver.h"
#include "tests/platform/ui/UiFixture.h"

using namespace hummbox;
using namespace hummbox::ui;
using hummbox::ui::testing::UiFixture;

namespace {

// Pointer handler of the kind screens attach beside a button (press animations).
struct PressProbe : engine::Component, PointerDownHandler, PointerUpHandler {
  int downs = 0, ups = 0;
  void OnPointerDown(const PointerEvent&) override { ++downs; }
  void OnPointerUp(const PointerEvent&) override { ++ups; }
};

// Two buttons that overlap in the square (100,100)-(200,200).
struct TwoButtons : hummbox::ui::testing::UiWorld {
  // Creation order matters: Front is made second under the same canvas, so it is the later sibling
  // and wins the overlap. The listeners hold `this`, so they count into this very object.
  TwoButtons() {
    back = ButtonAt("Back", {0, 0}, {200, 200});
    front = ButtonAt("Front", {100, 100}, {200, 200});
    back->onClick.AddListener([this] { ++backClicks; });
    front->onClick.AddListener([this] { ++frontClicks; });
  }
  Button* back;
  Button* front;
  int backClicks = 0, frontClicks = 0;
};

// Inheriting the world lets test bodies use its buttons, counters and helpers directly, and each
// test starts with counters at zero.
class Pointer : public ::testing::Test, public TwoButtons {};

TEST(PointerRouting, TheTopMostTargetGetsThePressAndWhatItDoesNotCoverStillWorks) {
  struct Case {
    const char* what;
    // Runs after both buttons exist and before the click, so it can hide, reorder or cover them.
    std::function<void(TwoButtons&)> setup;
    Vec2 at;
    int backClicks, frontClicks;
  } cases[] = {
      {"overlap goes to the later sibling", [](TwoButtons&) {}, {150, 150}, 0, 1},
      {"outside the front one", [](TwoButtons&) {}, {50, 50}, 1, 0},
      {"front hidden", [](TwoButtons& t) { t.front->gameObject().SetActive(false); }, {150, 150}, 1, 0},
      {"back brought to front", [](TwoButtons& t) { t.back->gameObject().SetAsLastSibling(); }, {150, 150}, 1, 0},
      {"front is no pointer target",
       [](TwoButtons& t) { t.front->GetComponent<Image>()->raycastTarget = false; },
       {150, 150},
       1,
       0},
      {"a panel lies over both",
       [](TwoButtons& t) {
         // The cover is created last on the canvas, so it lies above both buttons. It has an Image
         // but no Button, so it takes the press and neither counter moves.
         t.Box("Cover", {0, 0}, {400, 300});
       },
       {150, 150},
       0,
       0},
      {"a see-through group over both",
       [](TwoButtons& t) {
         // The same cover, but its group lets presses through, so the topmost button below it,
         // Front, gets the click.
         t.Box("Cover", {0, 0}, {400, 300})->AddComponent<CanvasGroup>()->blocksRaycasts = false;
       },
       {150, 150},
       0,
       1},
      {"front not interactable: it still takes the press",
       [](TwoButtons& t) { t.front->SetInteractable(false); },
       {150, 150},
       0,
       0},
  };
  for (const auto& c : cases) {
    // A new world per row keeps one row's changes and click counts out of the next.
    TwoButtons t;
    c.setup(t);
    t.Click(c.at);
    EXPECT_EQ(t.backClicks, c.backClicks) << c.what;
    EXPECT_EQ(t.frontClicks, c.frontClicks) << c.what;
  }
}

TEST_F(Pointer, AGroupThatIsNotInteractableDisablesEverythingUnderIt) {
  auto* panel = device_.CreateObject("Panel", canvasObject_);
  RectTransform::Of(*panel).Stretch();
  auto* group = panel->AddComponent<CanvasGroup>();
  // Inside spans x 300 to 400 and y 0 to 100, so the clicks at (350, 50) are clear of both Back
  // and Front.
  Button* inside = ButtonAt("Inside", {300, 0}, {100, 100}, panel);
  int clicks = 0;
  inside->onClick.AddListener([&] { ++clicks; });
  group->interactable = false;
  // The flag was set on the group, not on the button, so this answer has to take the ancestors
  // into account.
  EXPECT_FALSE(inside->IsInteractable());
  Click({350, 50});
  group->interactable = true;
  Click({350, 50});
  // Two clicks were sent, but the one made while the group was disabled does not count.
  EXPECT_EQ(clicks, 1);
  group->alpha = 0.5f;
  // The button has no group of its own; the 0.5 comes from the Panel above it.
  EXPECT_FLOAT_EQ(CanvasGroup::EffectiveAlpha(inside->gameObject()), 0.5f);
}

// (50, 50) lies on Back alone and (250, 250) on Front alone, so each gesture has an unambiguous
// start and end. The first ends on another widget and counts for neither. The second leaves Front,
// returns and is released there, so it counts once.
TEST_F(Pointer, AClickNeedsDownAndUpOnTheSameWidget) {
  screen_->PointerDown({50, 50});
  screen_->PointerUp({250, 250});  // let go over the other button
  screen_->PointerDown({250, 250});
  screen_->PointerMove({50, 50});
  screen_->PointerMove({250, 250});  // wandered off and came back
  screen_->PointerUp({250, 250});
  EXPECT_EQ(backClicks, 0);
  EXPECT_EQ(frontClicks, 1);
}

TEST_F(Pointer, PointerDownAndUpReachTheButtonAndEveryHandlerBesideIt) {
  auto* probe = front->gameObject().AddComponent<PressProbe>();
  int downs = 0, ups = 0;
  front->onPointerDown.AddListener([&] { ++downs; });
  front->onPointerUp.AddListener([&] { ++ups; });
  screen_->PointerDown({250, 250});
  EXPECT_EQ(downs, 1);
  // (390, 10) is outside both buttons, so Front hears the release without getting a click.
  screen_->PointerUp({390, 10});  // the press's object hears the release wherever it happens
  EXPECT_EQ(ups, 1);
  EXPECT_EQ(frontClicks, 0);
  front->SetInteractable(false);
  Click({250, 250});
  // The button's own events stay quiet; a handler beside it hears the press regardless.
  EXPECT_EQ(downs, 1);
  // One press came before the button was disabled and one after; the probe counts both, while
  // `downs` stays at 1.
  EXPECT_EQ(probe->downs, 2);
  EXPECT_EQ(probe->ups, 2);
}

TEST_F(Pointer, ListenersAreAddedRemovedOneByOneAndAllAtOnce) {
  struct Screen2 {
    int n = 0;
    void OnStart() { ++n; }
  } owner;
  std::vector<std::string> calls;
  Button* b = ButtonAt("B", {300, 200}, {50, 50});
  ListenerId first = b->onClick.AddListener([&] { calls.push_back("first"); });
  b->onClick.AddListener([&] { calls.push_back("second"); });
  b->onClick.AddListener(&owner, &Screen2::OnStart);
  // Binding the same object and method twice is kept as two listeners, so one click raises `n` by
  // 2.
  b->onClick.AddListener(&owner, &Screen2::OnStart);
  Click({320, 220});
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(owner.n, 2);

  b->onClick.RemoveListener(first);
  b->onClick.RemoveListener(&owner, &Screen2::OnStart);  // one binding of the pair goes
  Click({320, 220});
  EXPECT_EQ(calls.back(), "second");
  EXPECT_EQ(calls.size(), 3u);
  // The two bindings gave 2 on the first click; the one left adds 1 on the second.
  EXPECT_EQ(owner.n, 3);

  b->onClick.RemoveAllListeners();
  EXPECT_EQ(b->onClick.ListenerCount(), 0u);
  Click({320, 220});
  EXPECT_EQ(calls.size(), 3u);

  // A listener that removes everything (itself included) still lets the current raise finish.
  int later = 0;
  b->onClick.AddListener([b] { b->onClick.RemoveAllListeners(); });
  b->onClick.AddListener([&] { ++later; });
  Click({320, 220});
  Click({320, 220});
  // The remover runs before the counter, yet the first click still reaches the counter. The second
  // click finds no listeners, so the total is 1 and not 2.
  EXPECT_EQ(later, 1);
}

TEST_F(Pointer, AClickHandlerMayDestroyItsOwnButton) {
  // The counting listener from TwoButtons was added earlier, so the click is counted before this
  // one destroys the button.
  front->onClick.AddListener([this] { device_.DestroyImmediate(&front->gameObject()); });
  Click({250, 250});
  EXPECT_EQ(frontClicks, 1);
  // `front` must not be used once its object is destroyed, so the check looks the object up by
  // name.
  EXPECT_EQ(device_.FindObjectByName("Front"), nullptr);
  Click({250, 250});  // the button is gone: the press now lands on nothing there
  EXPECT_EQ(backClicks, 0);
}

TEST_F(Pointer, TheDriverClicksThroughThePointerPathAndReportsWhy) {
  auto* panel = device_.CreateObject("Menu", canvasObject_);
  RectTransform::Of(*panel).Stretch();
  Button* play = ButtonAt("Play", {300, 200}, {80, 40}, panel);
  auto* caption = device_.CreateObject("Caption", &play->gameObject());
  // The caption fills the whole button, so the driver's click has to work with a child lying over
  // the point it presses.
  RectTransform::Of(*caption).Stretch();
  caption->AddComponent<Label>()->SetText("PLAY");
  int plays = 0;
  play->onClick.AddListener([&] { ++plays; });
  UiDriver driver(device_);

  EXPECT_EQ(driver.Click("Canvas/Menu/Play"), ClickResult::Clicked);
  EXPECT_EQ(driver.Click("Play"), ClickResult::Clicked);
  // The text sits on the child Caption, but it is asked for by the button's name.
  EXPECT_EQ(driver.Text("Play"), "PLAY");
  EXPECT_EQ(driver.Click("Canvas/Nope"), ClickResult::NotFound);
  // Back's centre is (100, 100), exactly Front's lower-left corner, so a point on that edge
  // already counts as covered.
  EXPECT_EQ(driver.Click("Back"), ClickResult::Covered);  // its centre lies under Front

  play->SetInteractable(false);
  EXPECT_FALSE(driver.IsInteractable("Play"));
  EXPECT_EQ(driver.Click("Play"), ClickResult::NotInteractable);
  play->SetInteractable(true);
  // Popup spans (250, 150) to (400, 300) and so contains Play's centre at (340, 220).
  auto* popup = Box("Popup", {250, 150}, {150, 150});
  EXPECT_EQ(driver.Click("Play"), ClickResult::Covered);
  // The popup goes first, so that the next result comes from the hidden parent and not from a
  // cover.
  popup->SetActive(false);
  panel->SetActive(false);
  EXPECT_EQ(driver.Click("Play"), ClickResult::Hidden);
  EXPECT_FALSE(driver.IsVisible("Play"));
  // Just the two clicks reported as Clicked ran the handler; the refused ones left the count
  // alone.
  EXPECT_EQ(plays, 2);
}

// What the driver reports is what a player's press met: the button as it stood when the press
// came down, not as its own click handler left it.
struct DriverCase {
  // Also becomes the last part of the test's name, so it must be unique and hold nothing but
  // letters, digits and underscores.
  const char* name;
  std::function<void(UiFixture&, Button&)> setUp;
  ClickResult expected;
  int clicks;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of its raw bytes.
void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.name; }

class DriverClick : public UiFixture, public ::testing::WithParamInterface<DriverCase> {};

TEST_P(DriverClick, ReportsThePressAsItMetTheButton) {
  const DriverCase& c = GetParam();
  auto* panel = device_.CreateObject("Menu", canvasObject_);
  RectTransform::Of(*panel).Stretch();
  Button* go = ButtonAt("Go", {100, 100}, {80, 40}, panel);
  int clicks = 0;
  go->onClick.AddListener([&] { ++clicks; });
  // Runs after the counting listener is attached, so a handler that disables or destroys the
  // button comes after the count. For the same reason `go` is not touched after the driver's
  // click.
  c.setUp(*this, *go);
  UiDriver driver(device_);
  EXPECT_EQ(driver.Click("Canvas/Menu/Go"), c.expected);
  EXPECT_EQ(clicks, c.clicks);
}

INSTANTIATE_TEST_SUITE_P(
    Driver, DriverClick,
    ::testing::Values(
        DriverCase{"enabled", [](UiFixture&, Button&) {}, ClickResult::Clicked, 1},
        DriverCase{"disabled", [](UiFixture&, Button& b) { b.SetInteractable(false); }, ClickResult::NotInteractable,
                   0},
        DriverCase{"hidden_parent", [](UiFixture&, Button& b) { b.gameObject().parent()->SetActive(false); },
                   ClickResult::Hidden, 0},
        DriverCase{"covered_by_a_panel",
                   [](UiFixture& w, Button&) {
                     // Popup covers (50, 50) to (250, 250), which includes Go's centre at (140,
                     // 120), and it is a later sibling than Menu.
                     w.Box("Popup", {50, 50}, {200, 200});
                   },
                   ClickResult::Covered, 0},
        DriverCase{"handler_disables_its_button",
                   [](UiFixture&, Button& b) { b.onClick.AddListener([&b] { b.SetInteractable(false); }); },
                   ClickResult::Clicked, 1},
        DriverCase{"handler_destroys_its_button",
                   [](UiFixture& w, Button& b) {
                     b.onClick.AddListener([&w, &b] { w.device_.DestroyImmediate(&b.gameObject()); });
                   },
                   ClickResult::Clicked, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
