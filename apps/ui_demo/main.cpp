// hummbox_ui_demo: one screen of widgets — a panel, a label, a button, an input field and a
// custom mesh — in a window, or headless. init -> loop -> shutdown.
//
//   hummbox_ui_demo [--headless] [--frames N] [--screenshot FILE.png] [--size WxH]
//
// With --screenshot it presses the button and types a name through the test driver first, so
// the picture shows them working, then writes the finished frame as PNG.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/engine/Device.h"
#include "platform/engine/Party.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

using namespace hummbox;
using namespace hummbox::ui;

namespace {

// A row of bars like a sound's outline, with a progress line.
class DemoWave : public Graphic {
 public:
  // Share of the width already played, from 0 at the left edge to 1 at the right.
  float progress = 0.4f;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    // The whole mesh is built anew each time; without the clear, the new quads would pile up on
    // the old ones.
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    const int n = 48;
    // Each bar owns a slot of a 48th of the width and fills three quarters of it, which leaves the
    // gaps. In a rectangle 860 wide, a slot is about 17.9, a bar about 13.4, and p at 0.4 lies 344
    // from the left.
    float slot = r.width / n, cy = r.y + r.height / 2, p = r.x + r.width * progress;
    for (int i = 0; i < n; ++i) {
      // The product of sine and cosine lies between 0 and 1 once made positive, so v stays within
      // 0.15 and 1. It depends on the index alone, which gives the same outline on every run.
      float v = 0.15f + 0.85f * std::fabs(std::sin(i * 0.37f) * std::cos(i * 0.11f));
      float x0 = r.x + slot * i, x1 = x0 + slot * 0.75f, h = std::fmax(2.0f, r.height * v);
      // A bar counts as played once its right edge is behind the line. At 0.4 the line is 19.2
      // slots in: bar 18 ends at 18.75 and is played, bar 19 ends at 19.75 and is not, though the
      // line crosses it.
      Color32 c = x1 <= p ? Color32{51, 166, 242, 255} : Color32{51, 178, 255, 255};
      // Low bars are dark on either side of the line. Bar 0 is one, as its sine is 0 and v is
      // 0.15.
      if (v < 0.25f) c = {31, 31, 41, 255};
      vh.AddQuad({x0, cy - h / 2}, {x1, cy + h / 2}, c);
    }
    // Added after the bars so that it is drawn over them.
    vh.AddQuad({p - 1.5f, r.y}, {p + 1.5f, r.yMax()}, Color32{255, 13, 13, 255});
  }
};

engine::GameObject* Child(engine::Device& d, engine::GameObject* parent, const char* name) {
  engine::GameObject* g = d.CreateObject(name, parent);
  // Called for its effect on the new object; the result is dropped.
  RectTransform::Of(*g);
  return g;
}

// The label fills its parent. Callers that want margins or another style change them afterwards
// through the returned pointer.
Label* AddLabel(engine::Device& d, engine::GameObject* parent, const char* name, const char* text, float size,
                Color color) {
  engine::GameObject* g = Child(d, parent, name);
  RectTransform::Of(*g).Stretch();
  auto* l = g->AddComponent<Label>();
  l->SetText(text);
  l->fontSize = size;
  l->color = color;
  return l;
}

// Runs when main loads the "Demo" scene. The names "NameField" and "PlayButton" are the ones
// main's driver looks for, so they must change together.
void BuildDemo(engine::Device& d) {
  engine::GameObject* canvas = d.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  canvas->AddComponent<CanvasScaler>()->referenceResolution = {1080, 1920};

  engine::GameObject* panel = Child(d, canvas, "Panel");
  // Leaves 960x1600 of the 1080x1920 reference area.
  RectTransform::Of(*panel).Stretch(60, 160, 60, 160);
  panel->AddComponent<Image>()->SetColor({0.16f, 0.17f, 0.24f, 1});

  engine::GameObject* title = Child(d, panel, "Title");
  RectTransform::Of(*title).Place({0.5f, 1}, {0, -60}, {900, 140});
  auto* t = title->AddComponent<Label>();
  t->SetText("Hummbox");
  t->fontSize = 110;
  t->fontStyle = FontStyle::Bold;
  t->color = {1, 0.85f, 0.25f, 1};

  engine::GameObject* wave = Child(d, panel, "Wave");
  RectTransform::Of(*wave).Place({0.5f, 0.5f}, {0, 330}, {860, 260});
  wave->AddComponent<DemoWave>();

  engine::GameObject* field = Child(d, panel, "NameField");
  RectTransform::Of(*field).Place({0.5f, 0.5f}, {0, 20}, {760, 130});
  field->AddComponent<Image>()->SetColor({0.95f, 0.95f, 0.97f, 1});
  auto* input = field->AddComponent<InputField>();
  input->characterLimit = 20;
  Label* shown = AddLabel(d, field, "Text", "", 60, {0.1f, 0.1f, 0.15f, 1});
  RectTransform::Of(shown->gameObject()).Stretch(30, 0, 30, 0);
  shown->alignment = TextAnchor::MiddleLeft;
  input->textComponent = shown;
  Label* hint = AddLabel(d, field, "Placeholder", "Your name", 60, {0.55f, 0.55f, 0.6f, 1});
  // Same inset and alignment as the typed text, so the first letter appears where the hint began.
  RectTransform::Of(hint->gameObject()).Stretch(30, 0, 30, 0);
  hint->alignment = TextAnchor::MiddleLeft;
  input->placeholder = &hint->gameObject();

  engine::GameObject* button = Child(d, panel, "PlayButton");
  RectTransform::Of(*button).Place({0.5f, 0.5f}, {0, -230}, {560, 170});
  button->AddComponent<Image>()->SetColor({0.2f, 0.75f, 0.4f, 1});
  auto* b = button->AddComponent<Button>();
  AddLabel(d, button, "Caption", "PLAY", 80, {1, 1, 1, 1})->fontStyle = FontStyle::Bold;

  engine::GameObject* status = Child(d, panel, "Status");
  RectTransform::Of(*status).Place({0.5f, 0}, {0, 120}, {900, 200});
  auto* s = status->AddComponent<Label>();
  s->SetText("Press PLAY");
  s->fontSize = 56;
  s->color = {0.85f, 0.88f, 0.95f, 1};

  // The listener can outlive these widgets, so it keeps handles and checks them on each press
  // instead of holding bare pointers.
  engine::Handle<Label> statusH(s);
  engine::Handle<InputField> inputH(input);
  // The count lives in the lambda itself, hence mutable, and starts at 0 with each scene built. An
  // empty or vanished field gives "Player"; with main's scripted input the text becomes "Pressed 1
  // time by Ada".
  b->onClick.AddListener([statusH, inputH, presses = 0]() mutable {
    ++presses;
    if (Label* l = statusH.Get()) {
      std::string who = inputH && !inputH->text().empty() ? inputH->text() : "Player";
      l->SetText("Pressed " + std::to_string(presses) + (presses == 1 ? " time" : " times") + " by " + who);
    }
  });
}

}  // namespace

int main(int argc, char** argv) {
  bool headless = false;
  // Zero or less means no frame limit; text that is not a number also parses to 0.
  long frames = 0;
  std::string shot;
  int w = 540, h = 960;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--headless") == 0) {
      headless = true;
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::strtol(argv[++i], nullptr, 10);
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      shot = argv[++i];
    } else if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc && std::sscanf(argv[i + 1], "%dx%d", &w, &h) == 2) {
      ++i;
    } else {
      std::fprintf(stderr, "usage: hummbox_ui_demo [--headless] [--frames N] [--screenshot FILE.png] [--size WxH]\n");
      return 2;
    }
  }

  engine::DeviceConfig config;
  config.name = "ui-demo";
  config.echoLog = true;
  engine::Device device(config);
  ScreenConfig sc;
  sc.mode = headless ? ScreenMode::Headless : ScreenMode::Window;
  sc.width = w;
  sc.height = h;
  sc.title = "Hummbox screen demo";
  // Added before the scene is loaded, since BuildDemo creates widgets for it. The device lives to
  // the end of main, so the reference stays good for the screenshot.
  Screen& screen = device.AddService<Screen>(device, sc);
  device.scenes().Register("Demo", BuildDemo);
  device.scenes().LoadSceneNow("Demo");
  device.log().Info(std::string("[Demo] Running ") +
                    (screen.mode() == ScreenMode::Window ? "in a window" : "headless") + ", " +
                    std::to_string(screen.width()) + "x" + std::to_string(screen.height()));

  if (!shot.empty()) {
    engine::DeviceScope scope(device);
    UiDriver driver(device);
    // Typing comes before the click, because the listener reads the name at the moment of the
    // press.
    driver.Type("NameField", "Ada");
    driver.Click("PlayButton");
    // Without a limit the loop would not end by itself and reach the screenshot below; a count
    // given with --frames is kept.
    if (frames <= 0) frames = 3;
  }
  long ran = 0;
  // With a limit of 3 the callback says yes for 0, 1 and 2 and no on the fourth call. Without a
  // limit the counter is never touched.
  engine::RunRealtime({&device}, [&] { return frames <= 0 || ran++ < frames; });
  if (!shot.empty()) {
    if (!screen.SaveScreenshot(shot)) return 1;
    device.log().Info("[Demo] Wrote " + shot);
  }
  return 0;
}
