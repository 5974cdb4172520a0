// Screen: the per-device screen service. It knows the screen's size, safe area and on-screen
// keyboard, routes the pointer and the keyboard to widgets, runs the layout pass before each
// draw, draws, and reads the finished frame back as an image.
//
// Modes:
//  - Headless (the default, and what tests use): no window and no drawing each frame; layout,
//    hit testing and events work the same, and CaptureFrame draws the current screen into an
//    off-screen software surface, so screenshots need no display.
//  - Window: an SDL2 window; mouse, touch and keyboard events become pointer and key input in
//    FramePhase::Input, the screen is drawn in FramePhase::Draw and shown at the end of the
//    frame. When no display is available (SDL_VIDEODRIVER=dummy or no DISPLAY/WAYLAND_DISPLAY)
//    it falls back to Headless and logs so.
// Only one device of a process should own the window; the others stay headless.
//
// Screen::Of(device) finds the service or adds a headless one with the default size.
// Needs: platform/engine; SDL2, SDL2_ttf (drawing only).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/Device.h"
#include "platform/engine/Object.h"
#include "platform/ui/LayoutSnapshot.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiTypes.h"

namespace hummbox::ui {

class Canvas;
class InputField;
class Graphic;
class Painter;
class Window;

enum class ScreenMode { Headless, Window };

struct ScreenConfig {
  ScreenMode mode = ScreenMode::Headless;
  int width = 1080;  // pixels; a portrait phone by default
  int height = 1920;
  float dpi = 160;
  std::string title = "Hummbox";  // window title
  Color clearColor{0.08f, 0.08f, 0.11f, 1};
  float dragThreshold = 10;        // pixels a press moves before it becomes a drag
  std::filesystem::path fontFile;  // empty: DejaVu Sans from the repository's assets
  float touchKeyboardHeight = 0;   // > 0: a touch screen, whose on-screen keyboard this many pixels high
                                   // rises while an input field has the focus

  // False (with the reason) when a value cannot work.
  bool Validate(std::string& error) const;
};

enum class Key { Return, Escape, Backspace, Tab };

class Screen : public engine::Service {
 public:
  Screen(engine::Device& device, ScreenConfig config = {});
  ~Screen() override;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  static Screen& Of(engine::Device& device);
  static Screen& Current() { return Of(engine::Device::Current()); }

  engine::Device& device() const { return device_; }
  ScreenMode mode() const { return mode_; }
  const ScreenConfig& config() const { return config_; }

  // Screen facts -------------------------------------------------------------------------
  int width() const { return width_; }
  int height() const { return height_; }
  Vec2 size() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }
  float dpi() const { return config_.dpi; }
  // Headless: simulates a screen of another size. Window: follows the window (set by resizes).
  void SetSize(int width, int height);
  // The part of the screen clear of cut-outs, in pixels (the whole screen unless simulated).
  Rect safeArea() const;
  void SimulateSafeArea(std::optional<Rect> area) { safeArea_ = area; }

  // On-screen keyboard stand-in: on a desktop it is never shown. With a simulation set it is
  // shown while an input field has the focus, with the given height in pixels (<= 0 reports
  // no height, as some platforms do).
  bool keyboardVisible() const;
  float keyboardHeight() const;
  void SimulateKeyboard(bool enabled, float heightPixels = 0);
  // The keyboard's part of the screen, along the bottom edge, in pixels; empty while it is down.
  Rect keyboardArea() const;

  // Pointer and keyboard input (screen pixels, origin bottom-left) --------------------------
  void PointerDown(Vec2 position, int pointerId = 0);
  void PointerMove(Vec2 position, int pointerId = 0);
  void PointerUp(Vec2 position, int pointerId = 0);
  void Scroll(Vec2 position, Vec2 wheelDelta);
  void TextInput(std::string_view utf8);
  void KeyDown(Key key);
  // The object whose graphic is top-most under the point (a pointer target), or null.
  engine::GameObject* Raycast(Vec2 position);

  // Focus ------------------------------------------------------------------------------------
  InputField* focusedField() const { return focused_.Get(); }
  // Called by InputField as it takes or gives up the focus.
  void SetFocusedField(InputField* field);

  // Layout and drawing ---------------------------------------------------------------------
  // Layout groups and fitters, then the meshes of graphics marked dirty. The layout runs only
  // when something it reads changed since the last pass that changed nothing, so a frame in
  // which nothing changed costs a few comparisons.
  void UpdateLayout();
  // How many times UpdateLayout ran the layout of the whole screen.
  std::uint64_t layoutPasses() const { return layoutPasses_; }
  // Draws the screen now without showing it (headless: on the off-screen surface); false when
  // there is nothing to draw to.
  bool Draw();
  // The finished frame as RGB: in window mode what the window shows, headless the current
  // screen drawn off-screen. Empty when drawing is not possible (the reason is logged).
  FrameImage CaptureFrame();
  // CaptureFrame encoded as PNG into `path`; false (and logged) on failure.
  bool SaveScreenshot(const std::filesystem::path& path);
  // Window mode: false once the user closed the window (the app is also asked to quit).
  bool windowOpen() const;
  std::uint64_t framesDrawn() const { return framesDrawn_; }

 private:
  struct PointerState {
    engine::Handle<engine::GameObject> press;  // got the pointer down (and will get the up)
    engine::Handle<engine::GameObject> click;  // would get the click
    engine::Handle<engine::GameObject> drag;   // the drag handler, once dragging
    Vec2 pressPosition{};
    Vec2 last{};
    bool dragging = false;
  };
  void PumpWindowEvents();
  bool EnsurePainter();
  void Present();

  engine::Device& device_;
  ScreenConfig config_;
  ScreenMode mode_;
  int width_;
  int height_;
  std::optional<Rect> safeArea_;
  bool keyboardSimulated_ = false;
  float keyboardHeight_ = 0;
  engine::Handle<InputField> focused_;
  std::map<int, PointerState> pointers_;
  std::unique_ptr<Window> window_;
  std::unique_ptr<Painter> painter_;  // headless: an off-screen surface, made on first capture
  bool drawnThisFrame_ = false;
  std::uint64_t framesDrawn_ = 0;
  // The canvases found at a hierarchy version.
  std::uint64_t canvasesVersion_ = 0;
  std::vector<Canvas*> canvases_;
  // What the last layout pass that changed nothing saw; version 0: run one.
  struct LaidOut {
    std::uint64_t version = 0;
    std::vector<Canvas*> canvases;   // in drawing order
    std::vector<Graphic*> graphics;  // the active ones, in hierarchy order
    LayoutSnapshot settings;
  } laidOut_;
  std::uint64_t layoutPasses_ = 0;
  std::vector<engine::Device::HookId> hooks_;
};

}  // namespace hummbox::ui
