/*
 * Captures frames without a window and compares single pixels, so panels, custom meshes, text,
 * fading, clipping and pictures are judged by what reaches the image. The drawing tests place
 * objects on the 400 x 300 fixture, call CaptureFrame, read points through Pixel and compare them
 * with ExpectNear. The tests that need unusual screen settings build their own device instead. PNG
 * writing, reading and the refusal of bad input are checked here too.
 */
#include <cstdlib>

#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Label.h"
#include "platform/ui/Png.h"
#include "platform/ui/ScrollRect.h"
#include "tests/platform/ui/UiFixture.h"

using namespace hummbox;
using namespace hummbox::ui;
using hummbox::ui::testing::UiFixture;

namespace {

// A triangle, to see custom meshes reach the screen.
class Wedge : public Graphic {
 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    // The indices passed to AddTriangle count vertices from the last Clear, so 0, 1 and 2 are the
    // three added below: lower-left, lower-right and upper-left.
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    vh.AddVert({r.x, r.y, 0}, {0, 255, 0, 255});
    vh.AddVert({r.xMax(), r.y, 0}, {0, 255, 0, 255});
    vh.AddVert({r.x, r.yMax(), 0}, {0, 255, 0, 255});
    vh.AddTriangle(0, 1, 2);
  }
};

// Screen y runs up from the bottom, image rows down from the top.
Color32 Pixel(const FrameImage& img, int x, int yUp) {
  // With a height of 300, a y of 50 reads row 249, and y 0 reads the last row, 299.
  return img.At(x, img.height - 1 - yUp);
}

// Allows a difference of 2 per channel for rounding in blending. Alpha is not compared.
void ExpectNear(Color32 got, Color32 want, const char* what) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 2; };
  EXPECT_TRUE(close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b))
      << what << ": got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << " want " << int(want.r) << ","
      << int(want.g) << "," << int(want.b);
}

TEST_F(UiFixture, AHeadlessCaptureShowsPanelsMeshesTextAlphaAndClipping) {
  Color32 bg = Color32::From(screen_->config().clearColor);
  Box("Red", {0, 0}, {100, 100}, nullptr, {1, 0, 0, 1});
  auto* faded = Box("Faded", {300, 0}, {100, 100}, nullptr, {1, 1, 1, 1});
  faded->AddComponent<CanvasGroup>()->alpha = 0.5f;
  auto* wedge = device_.CreateObject("Wedge", canvasObject_);
  RectTransform::Of(*wedge).Place({0, 0}, {150, 0}, {100, 100});
  wedge->AddComponent<Wedge>();
  auto* mask = Box("Mask", {0, 200}, {50, 50}, nullptr, {0, 0, 0, 1});
  mask->AddComponent<RectMask>();
  // Placed relative to the mask, Spill covers x 0 to 200 and y 200 to 250 on the screen. The point
  // (100, 225) is therefore inside Spill but outside the 50-wide mask.
  Box("Spill", {0, 0}, {200, 50}, mask, {0, 0, 1, 1});  // only its first 50 px show
  auto* text = device_.CreateObject("Title", canvasObject_);
  RectTransform::Of(*text).Place({0, 0}, {100, 200}, {300, 100});
  auto* label = text->AddComponent<Label>();
  label->SetText("HUMMBOX");
  label->fontSize = 60;
  label->color = {1, 1, 0, 1};

  FrameImage img = screen_->CaptureFrame();
  ASSERT_EQ(img.width, 400);
  ASSERT_EQ(img.height, 300);
  ExpectNear(Pixel(img, 50, 50), {255, 0, 0, 255}, "red panel");
  // Within the wedge's own square this point is (10, 10) and the next one (90, 90). The slanted
  // edge runs along x + y = 100, so the first is inside and the second is not.
  ExpectNear(Pixel(img, 160, 10), {0, 255, 0, 255}, "inside the triangle");
  ExpectNear(Pixel(img, 240, 90), bg, "outside the triangle");
  // White at alpha 0.5 is the average of 255 and the background; a background channel of 0 would
  // give 127.
  Color32 half{static_cast<std::uint8_t>((255 + bg.r) / 2), static_cast<std::uint8_t>((255 + bg.g) / 2),
               static_cast<std::uint8_t>((255 + bg.b) / 2), 255};
  ExpectNear(Pixel(img, 350, 50), half, "half-faded group");
  ExpectNear(Pixel(img, 25, 225), {0, 0, 255, 255}, "inside the mask");
  ExpectNear(Pixel(img, 100, 225), bg, "clipped by the mask");
  int yellow = 0;
  for (int y = 200; y < 300; ++y)
    for (int x = 100; x < 400; ++x) {
      Color32 c = Pixel(img, x, y);
      // Counts clearly yellow pixels over the title's area instead of testing fixed points, so the
      // check does not depend on exact glyph shapes.
      if (c.r > 200 && c.g > 200 && c.b < 80) ++yellow;
    }
  EXPECT_GT(yellow, 200) << "the title's glyphs";

  // Written as PNG and read back unchanged.
  auto path = device_.app().persistentDataPath() / "shot.png";
  // The scene must not change between the capture above and this save, or the exact comparison
  // below would fail.
  ASSERT_TRUE(screen_->SaveScreenshot(path));
  auto back = ReadPngRgb(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->rgb, img.rgb);

  // Hidden objects are not in the next capture.
  device_.FindObjectByName("Red")->SetActive(false);
  ExpectNear(Pixel(screen_->CaptureFrame(), 50, 50), bg, "hidden panel");
}

// Rectangles and a triangle in one mesh: green, then a red triangle over its left part, then a
// half-transparent blue rectangle over everything.
class Layers : public Graphic {
 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    vh.Clear();
    vh.AddQuad({0, 0}, {100, 100}, {0, 255, 0, 255});
    // The first quad has already added vertices, so the triangle's indices must start from the
    // current count; 0, 1, 2 would pick corners of the quad.
    int f = vh.currentVertCount();
    vh.AddVert({0, 0, 0}, {255, 0, 0, 255});
    vh.AddVert({0, 100, 0}, {255, 0, 0, 255});
    vh.AddVert({50, 0, 0}, {255, 0, 0, 255});
    vh.AddTriangle(f, f + 1, f + 2);
    vh.AddQuad({0, 60}, {100, 100}, {0, 0, 255, 128});
  }
};

TEST_F(UiFixture, AMeshOfRectanglesAndTrianglesKeepsItsDrawingOrder) {
  auto* g = device_.CreateObject("Layers", canvasObject_);
  RectTransform::Of(*g).Place({0, 0}, {0, 0}, {100, 100});
  // The mesh uses fixed coordinates from 0 to 100, which match the rectangle when the pivot is its
  // lower-left corner.
  RectTransform::Of(*g).SetPivot({0, 0});
  g->AddComponent<Layers>();
  FrameImage img = screen_->CaptureFrame();
  ExpectNear(Pixel(img, 90, 20), {0, 255, 0, 255}, "the first rectangle");
  ExpectNear(Pixel(img, 5, 20), {255, 0, 0, 255}, "the triangle over it");
  // Blue at alpha 128 leaves 127/255 of the green below it, giving (0, 127, 128).
  ExpectNear(Pixel(img, 90, 80), {0, 127, 128, 255}, "the translucent rectangle over green");
  // At y 62 the triangle is still 19 units wide, so x 2 lies on it, and the blue above y 60 blends
  // with red.
  ExpectNear(Pixel(img, 2, 62), {127, 0, 128, 255}, "... and over the triangle");
}

TEST(Screen, AWindowWithoutADisplayFallsBackToHeadless) {
  const char* old = std::getenv("SDL_VIDEODRIVER");
  // The variable belongs to the whole process, so it is put back at the end. Its value is copied
  // because setenv may invalidate the pointer that getenv returned.
  std::string saved = old ? old : "";
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  {
    // The device lives in this inner block, so it is gone before the variable is restored. The
    // checks use EXPECT, so a failure still reaches that step.
    engine::Device device;
    ScreenConfig cfg;
    cfg.mode = ScreenMode::Window;
    cfg.width = 64;
    cfg.height = 48;
    Screen& s = device.AddService<Screen>(device, cfg);
    EXPECT_EQ(s.mode(), ScreenMode::Headless);
    EXPECT_TRUE(device.log().ContainsPrefix("[Screen] No window"));
    EXPECT_EQ(s.CaptureFrame().width, 64);  // screenshots still work
  }
  // A variable that was not set before is removed again, not left as an empty string.
  if (old)
    setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  else
    unsetenv("SDL_VIDEODRIVER");
}

TEST(Screen, BadSettingsAndBadPicturesAreRefusedNotTrusted) {
  engine::Device device;
  ScreenConfig cfg;
  cfg.width = 100000;  // a runaway size would allocate gigabytes for a capture
  Screen& s = device.AddService<Screen>(device, cfg);
  EXPECT_EQ(s.width(), 1080);
  EXPECT_TRUE(device.log().ContainsPrefix("[Screen] Bad screen settings"));
  // The whole call is refused and the earlier size stays.
  s.SetSize(-5, 10);
  EXPECT_EQ(s.width(), 1080);

  EXPECT_EQ(DecodePicture({}), nullptr);
  EXPECT_EQ(DecodePicture({0x89, 'P', 'N', 'G', 1, 2, 3}), nullptr);
  // A PNG header that claims 1,000,000 x 1,000,000 pixels.
  FrameImage tiny{1, 1, {1, 2, 3}};
  std::vector<std::uint8_t> png = EncodePng(tiny);
  // Guards the writes below, which go up to index 23.
  ASSERT_GT(png.size(), 24u);
  // In a PNG, bytes 16 to 19 hold the width and 20 to 23 the height, high byte first. 0x000F4240
  // is 1,000,000.
  png[16] = png[20] = 0x00;
  png[17] = png[21] = 0x0F;
  png[18] = png[22] = 0x42;
  png[19] = png[23] = 0x40;
  EXPECT_EQ(DecodePicture(png), nullptr);
  // A 2 x 2 image needs 12 bytes of RGB and has 3, so the result is empty.
  EXPECT_TRUE(EncodePng(FrameImage{2, 2, {1, 2, 3}}).empty());  // pixels missing
}

TEST_F(UiFixture, APictureIsDrawnStretchedOverItsImage) {
  auto pic = std::make_shared<Picture>();
  pic->width = 2;
  pic->height = 1;
  pic->rgba = {255, 0, 0, 255, 0, 0, 255, 255};  // red left, blue right
  auto* box = Box("Pic", {0, 0}, {200, 100});
  box->GetComponent<Image>()->SetPicture(pic);
  FrameImage img = screen_->CaptureFrame();
  // Each texel covers about 100 of the 200 pixels. Sampling at 20 and 180 stays well away from the
  // boundary between them.
  ExpectNear(Pixel(img, 20, 50), {255, 0, 0, 255}, "left texel");
  ExpectNear(Pixel(img, 180, 50), {0, 0, 255, 255}, "right texel");
}

}  // namespace
