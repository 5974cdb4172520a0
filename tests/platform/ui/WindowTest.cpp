// Runs only with a display (for example under xvfb-run); elsewhere it is skipped.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/ui/InputField.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiFixture.h"

using namespace hummbox;
using namespace hummbox::ui;

namespace {

TEST(Window, SdlMouseAndKeyboardEventsReachWidgetsAndTheFrameIsShown) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // The dummy driver has no real window either, so the check for Window mode below would fail with
  // it.
  if (!std::getenv("DISPLAY") || (driver && std::string(driver) == "dummy")) GTEST_SKIP() << "no display";
  engine::Device device;
  engine::DeviceScope scope(device);
  ScreenConfig cfg;
  cfg.mode = ScreenMode::Window;
  cfg.width = 200;
  cfg.height = 100;
  Screen& screen = device.AddService<Screen>(device, cfg);
  ASSERT_EQ(screen.mode(), ScreenMode::Window);
  auto* canvas = device.CreateObject("Canvas");
  canvas->AddComponent<Canvas>();
  auto* top = device.CreateObject("Top", canvas);  // the upper half of the window
  RectTransform::Of(*top).Place({0, 1}, {0, 0}, {200, 50});
  top->AddComponent<Image>()->SetColor({1, 0, 0, 1});
  int clicks = 0;
  top->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
  auto* name = device.CreateObject("Name", canvas);
  RectTransform::Of(*name).Place({0, 0}, {0, 0}, {200, 50});
  name->AddComponent<Image>();
  auto* field = name->AddComponent<InputField>();

  // Only queues an event; widgets hear of it at the next device.Step(). SDL_PushEvent copies the
  // event, so the local one may go out of scope.
  auto push = [](Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.which = 0;
    e.button.x = x;
    e.button.y = y;  // window rows run down from the top
    SDL_PushEvent(&e);
  };
  // Row 10 from the top is y 90 from the bottom, inside Top, which fills rows 0 to 50.
  push(SDL_MOUSEBUTTONDOWN, 100, 10);
  push(SDL_MOUSEBUTTONUP, 100, 10);
  device.Step();
  EXPECT_EQ(clicks, 1);

  // Row 90 falls on the input field. The click is queued ahead of the text because the field needs
  // focus before it can take typing; all four events are then handled in one step, in order.
  push(SDL_MOUSEBUTTONDOWN, 100, 90);
  push(SDL_MOUSEBUTTONUP, 100, 90);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  std::strcpy(text.text.text, "hi");
  SDL_PushEvent(&text);
  SDL_Event enter{};
  enter.type = SDL_KEYDOWN;
  enter.key.keysym.sym = SDLK_RETURN;
  SDL_PushEvent(&enter);
  device.Step();
  EXPECT_EQ(field->text(), "hi");
  // Return ends the editing: the text stays and the focus goes.
  EXPECT_FALSE(field->isFocused());

  EXPECT_GE(screen.framesDrawn(), 2u);
  FrameImage img = screen.CaptureFrame();
  ASSERT_EQ(img.width, 200);
  // Image rows run down from the top like window rows, so the point clicked first is read here
  // without flipping y.
  EXPECT_EQ(img.At(100, 10), (Color32{255, 0, 0, 255}));
}

}  // namespace
