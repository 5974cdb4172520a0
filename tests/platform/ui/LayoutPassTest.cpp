// The layout pass runs only after a change: every kind of change must still show in the next
// frame exactly as a full layout and a rebuild of every mesh would show it.
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Label.h"
#include "platform/ui/LayoutGroup.h"
#include "tests/platform/ui/UiFixture.h"

using namespace hummbox;
using namespace hummbox::ui;
using hummbox::ui::testing::UiWorld;

namespace {

// A column of rows sized by its group and fitter, a stretched panel with a label, a box and a
// box, on a canvas scaled to a 400 x 300 reference.
struct Screenful : UiWorld {
  Screenful() {
    scaler = canvasObject_->AddComponent<CanvasScaler>();
    scaler->referenceResolution = {400, 300};
    auto* listObject = device_.CreateObject("List", canvasObject_);
    RectTransform::Of(*listObject).Place({0, 1}, {10, -10}, {150, 0});
    list = listObject->AddComponent<VerticalLayoutGroup>();
    list->spacing = 4;
    list->childControlWidth = true;
    listObject->AddComponent<ContentSizeFitter>();
    for (const char* name : {"Row0", "Row1", "Row2"}) rows.push_back(Box(name, {0, 0}, {50, 30}, listObject));
    element = rows[1]->AddComponent<LayoutElement>();
    element->preferredHeight = 40;
    spare = rows[2]->AddComponent<LayoutElement>();
    spare->preferredHeight = 55;
    spare->SetEnabled(false);
    panel = device_.CreateObject("Panel", canvasObject_);
    RectTransform::Of(*panel).Stretch(200, 20, 20, 20);
    label = device_.CreateObject("Label", panel)->AddComponent<Label>();
    RectTransform::Of(label->gameObject()).Stretch();
    label->SetText("Vote!");
    box = Box("Box", {10, 10}, {60, 20}, panel, {1, 0, 0, 1});
  }

  // Every rectangle on the screen and every mesh, as the screen now holds them.
  std::string State() {
    std::string out;
    Describe(*canvasObject_, out);
    return out;
  }
  void Describe(engine::GameObject& g, std::string& out) {
    if (!g.activeInHierarchy()) return;
    Rect r = RectTransform::Of(g).ScreenRect();
    out += g.name() + " " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
    if (auto* gr = g.GetComponent<Graphic>(); gr && gr->isActiveAndEnabled())
      for (const UIVertex& v : gr->mesh().vertices)
        out += " (" + std::to_string(v.position.x) + "," + std::to_string(v.position.y) + " #" +
               std::to_string(v.color.r) + std::to_string(v.color.g) + std::to_string(v.color.b) + ")";
    out += "\n";
    for (auto& ch : g.children()) Describe(*ch, out);
  }
  // The same after everything is computed afresh: a full layout and every mesh rebuilt.
  std::string FreshState() {
    device_.MarkHierarchyChanged();  // no kept rectangle survives
    ForceRebuildLayoutImmediate(RectTransform::Of(*canvasObject_));
    for (Graphic* g : device_.FindObjectsOfType<Graphic>()) g->RebuildMeshNow();
    return State();
  }
  std::uint64_t Rebuilds() {
    std::uint64_t n = 0;
    for (Graphic* g : device_.FindObjectsOfType<Graphic>()) n += g->rebuildCount();
    return n;
  }

  CanvasScaler* scaler = nullptr;
  VerticalLayoutGroup* list = nullptr;
  LayoutElement* element = nullptr;
  LayoutElement* spare = nullptr;  // disabled
  std::vector<engine::GameObject*> rows;
  engine::GameObject* panel = nullptr;
  Label* label = nullptr;
  engine::GameObject* box = nullptr;
};

TEST(LayoutPass, AFrameWithoutChangesRebuildsNothingAndEveryChangeShowsInTheNextFrame) {
  struct Case {
    const char* what;
    std::function<void(Screenful&)> change;
  } cases[] = {
      {"a size",
       [](Screenful& s) {
         RectTransform::Of(*s.rows[0]).SetSizeDelta({50, 50});
       }},
      {"an anchor",
       [](Screenful& s) {
         RectTransform::Of(*s.panel).SetAnchorMin({0.2f, 0});
       }},
      {"a pivot",
       [](Screenful& s) {
         RectTransform::Of(*s.box).SetPivot({1, 1});
       }},
      {"a scale",
       [](Screenful& s) {
         s.panel->transform().SetLocalScale({0.5f, 0.5f, 1});
       }},
      {"a colour",
       [](Screenful& s) {
         s.box->GetComponent<Image>()->SetColor({0, 1, 0, 1});
       }},
      {"a row hidden", [](Screenful& s) { s.rows[0]->SetActive(false); }},
      {"a layout element enabled", [](Screenful& s) { s.spare->SetEnabled(true); }},
      {"a layout element added", [](Screenful& s) { s.rows[0]->AddComponent<LayoutElement>()->preferredHeight = 45; }},
      {"a group's spacing", [](Screenful& s) { s.list->spacing = 12; }},
      {"a group's padding", [](Screenful& s) { s.list->padding.top = 8; }},
      {"a preferred height", [](Screenful& s) { s.element->preferredHeight = 70; }},
      {"a reparent", [](Screenful& s) { s.box->SetParent(s.rows[2]); }},
      {"a sibling order", [](Screenful& s) { s.rows[0]->SetAsLastSibling(); }},
      {"a new row",
       [](Screenful& s) {
         s.Box("Row3", {0, 0}, {50, 25}, &s.list->gameObject());
       }},
      {"a destroyed row", [](Screenful& s) { s.device_.DestroyImmediate(s.rows[1]); }},
      {"a screen size", [](Screenful& s) { s.screen_->SetSize(800, 300); }},
      {"a scaler setting",
       [](Screenful& s) {
         s.scaler->referenceResolution = {800, 600};
       }},
  };
  for (const auto& c : cases) {
    Screenful s;
    s.StepFrame();
    s.StepFrame();  // a pass that moved something runs once more
    const std::uint64_t passes = s.screen_->layoutPasses(), rebuilds = s.Rebuilds();
    const std::string before = s.State();
    s.StepFrame();
    EXPECT_EQ(s.screen_->layoutPasses(), passes) << c.what;
    EXPECT_EQ(s.Rebuilds(), rebuilds) << c.what;

    c.change(s);
    s.StepFrame();
    const std::string shown = s.State();
    EXPECT_NE(shown, before) << c.what << ": the case changes nothing";
    EXPECT_EQ(shown, s.FreshState()) << c.what;
  }
}

TEST(LayoutPass, ATextOrAnEnableMarksItsGraphicAlone) {
  Screenful s;
  s.StepFrame();
  s.StepFrame();
  const std::uint64_t passes = s.screen_->layoutPasses(), built = s.label->rebuildCount();
  s.label->SetText("Vote!");  // the same text: nothing to do
  s.StepFrame();
  EXPECT_EQ(s.label->rebuildCount(), built);
  s.label->SetText("Listen!");
  s.StepFrame();
  EXPECT_EQ(s.label->rebuildCount(), built + 1);
  EXPECT_EQ(s.screen_->layoutPasses(), passes);  // a text moves no rectangle

  auto* image = s.box->GetComponent<Image>();
  image->SetEnabled(false);
  s.StepFrame();
  image->color = {0, 0, 1, 1};  // a plain write shows once the graphic is enabled again
  image->SetEnabled(true);
  s.StepFrame();
  EXPECT_EQ(image->mesh().vertices.at(0).color, (Color32{0, 0, 255, 255}));
}

}  // namespace
