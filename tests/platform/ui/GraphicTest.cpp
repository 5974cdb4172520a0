#include "platform/ui/Graphic.h"
#include "tests/platform/ui/UiFixture.h"

using namespace hummbox;
using namespace hummbox::ui;
using hummbox::ui::testing::UiFixture;

namespace {

// A bar chart of the kind the waveform view draws: one quad per value.
class Bars : public Graphic {
 public:
  std::vector<float> values;
  void SetValues(std::vector<float> v) {
    values = std::move(v);
    SetVerticesDirty();
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    float slot = values.empty() ? 0 : r.width / values.size();
    for (std::size_t i = 0; i < values.size(); ++i) {
      float x0 = r.x + slot * i;
      vh.AddQuad({x0, r.y}, {x0 + slot * 0.75f, r.y + r.height * values[i]}, Color32{255, 0, 0, 255});
    }
  }
};

TEST_F(UiFixture, ACustomMeshIsRebuiltBeforeTheNextDrawOnlyWhenDirtyOrResized) {
  auto* g = device_.CreateObject("Wave", canvasObject_);
  RectTransform::Of(*g).Place({0, 0}, {0, 0}, {100, 40});
  auto* bars = g->AddComponent<Bars>();
  bars->SetValues({0.5f, 1});
  StepFrame();
  const Mesh& m = bars->mesh();
  ASSERT_EQ(m.vertices.size(), 8u);
  EXPECT_EQ(m.indices, (std::vector<int>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
  // The quad's corners in order (x0,y0) (x0,y1) (x1,y1) (x1,y0), around the pivot (lower-left).
  EXPECT_EQ(m.vertices[4].position, (Vec3{50, 0, 0}));
  EXPECT_EQ(m.vertices[5].position, (Vec3{50, 40, 0}));
  EXPECT_EQ(m.vertices[6].position, (Vec3{87.5f, 40, 0}));
  EXPECT_EQ(m.vertices[0].color, (Color32{255, 0, 0, 255}));
  EXPECT_EQ(m.vertices[0].normal, (Vec3{0, 0, -1}));  // extra attributes keep their defaults

  auto built = bars->rebuildCount();
  StepFrame();
  EXPECT_EQ(bars->rebuildCount(), built);  // clean: not rebuilt
  bars->values = {1, 1, 1};                // changed without marking: still the old mesh
  StepFrame();
  EXPECT_EQ(bars->mesh().vertices.size(), 8u);
  bars->SetVerticesDirty();
  EXPECT_EQ(bars->mesh().vertices.size(), 8u);  // only rebuilt before the draw
  StepFrame();
  EXPECT_EQ(bars->mesh().vertices.size(), 12u);
  RectTransform::Of(*g).SetSizeDelta({200, 40});  // a new size rebuilds by itself
  StepFrame();
  EXPECT_EQ(bars->mesh().vertices[4].position.x, 200.0f / 3);
}

TEST_F(UiFixture, AnImageMeshIsOneQuadInItsColour) {
  auto* box = Box("Panel", {10, 10}, {50, 20}, nullptr, {0, 0, 1, 0.5f});
  screen_->UpdateLayout();
  const Mesh& m = box->GetComponent<Image>()->mesh();
  ASSERT_EQ(m.vertices.size(), 4u);
  EXPECT_EQ(m.vertices[0].color, (Color32{0, 0, 255, 128}));
  EXPECT_EQ(m.vertices[2].position, (Vec3{50, 20, 0}));
}

}  // namespace
