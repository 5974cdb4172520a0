/*
 * Ties one device's screen to its frame: hooks turn window events into input, bring layout and
 * meshes up to date, draw the window and present it. Pointer input is hit tested against the draw
 * list and sent to the nearest enabled handler up the hierarchy, with a record per pointer id
 * linking press, drag and release. Text and keys go to the one focused field, which also decides
 * whether the simulated keyboard is up. Without a window nothing is painted until Draw or
 * CaptureFrame is called.
 */
#include "platform/ui/Screen.h"

#include "platform/engine/FileUtil.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Canvas.h"
#include "platform/ui/DrawList.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/InputField.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/Painter.h"
#include "platform/ui/Png.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Window.h"

namespace hummbox::ui {

namespace {
constexpr int kMaxSide = 16384;  // larger screens are refused rather than allocated

// The nearest object at or above `g` with an enabled component of handler type T.
template <class T>
engine::GameObject* FindHandler(engine::GameObject* g) {
  // The search starts at `g` itself and passes over disabled handlers, so a press on a caption
  // inside a button reaches the button, and a disabled inner handler leaves the event to an outer
  // one.
  for (; g; g = g->parent())
    for (auto& c : g->components())
      if (dynamic_cast<T*>(c.get()) && c->isActiveAndEnabled()) return g;
  return nullptr;
}

// Calls `f` on every enabled handler of type T on `g`; a handler may destroy anything.
template <class T, class F>
void Send(engine::GameObject* g, F&& f) {
  if (!g) return;
  // Handles are copied first because a handler may add or destroy components, which would break a
  // loop over the live list. Get is then asked again before each call, so components destroyed or
  // disabled by an earlier handler are skipped.
  std::vector<engine::Handle<engine::Component>> comps(g->components().begin(), g->components().end());
  for (auto& h : comps)
    if (engine::Component* c = h.Get(); c && c->isActiveAndEnabled())
      if (auto* t = dynamic_cast<T*>(c)) f(*t);
}
}  // namespace

bool ScreenConfig::Validate(std::string& error) const {
  auto fail = [&error](const char* text) {
    error = text;
    return false;
  };
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
    return fail("the screen size must be between 1 and 16384 pixels per side");
  // The negated comparisons refuse NaN as well: a comparison with NaN is false, so a plain `dpi <=
  // 0` would let it pass.
  if (!(dpi > 0)) return fail("dpi must be above 0");
  if (!(dragThreshold >= 0)) return fail("dragThreshold must not be negative");
  if (!(touchKeyboardHeight >= 0)) return fail("touchKeyboardHeight must not be negative");
  return true;
}

// mode_ is read from config_ because the parameter has already been moved from; this needs config_
// to stay declared before mode_.
Screen::Screen(engine::Device& device, ScreenConfig config)
    : device_(device), config_(std::move(config)), mode_(config_.mode) {
  std::string why;
  if (!config_.Validate(why)) {
    // One bad value replaces all four settings below, not just the bad one. touchKeyboardHeight is
    // left alone: a negative or NaN height fails the `> 0` test further down, so no keyboard is
    // simulated.
    device_.log().Error("[Screen] Bad screen settings (" + why + "); using 1080x1920.");
    config_.width = 1080;
    config_.height = 1920;
    config_.dpi = 160;
    config_.dragThreshold = 10;
  }
  if (config_.fontFile.empty()) config_.fontFile = engine::FindAsset("fonts/DejaVuSans.ttf");
  width_ = config_.width;
  height_ = config_.height;
  if (config_.touchKeyboardHeight > 0) SimulateKeyboard(true, config_.touchKeyboardHeight);
  if (mode_ == ScreenMode::Window) {
    window_ = Window::Open(config_, &why);
    if (window_) {
      // The window's own output size takes the place of the configured one; config_ keeps what was
      // asked for.
      window_->OutputSize(width_, height_);
      painter_ = std::make_unique<Painter>(window_->renderer(), config_.fontFile, device_.log());
    } else {
      device_.log().Warning("[Screen] No window (" + why + "); running headless.");
      // Only mode_ changes, so after this fallback mode() and config().mode differ. The hooks and
      // EnsurePainter go by mode_.
      mode_ = ScreenMode::Headless;
    }
  }
  hooks_.push_back(device_.AddFrameHook(engine::FramePhase::Input, [this] { PumpWindowEvents(); }));
  hooks_.push_back(device_.AddFrameHook(engine::FramePhase::PreDraw, [this] { UpdateLayout(); }));
  hooks_.push_back(device_.AddFrameHook(engine::FramePhase::Draw, [this] {
    if (mode_ == ScreenMode::Window) Draw();
  }));
  hooks_.push_back(device_.AddFrameHook(engine::FramePhase::EndOfFrame, [this] { Present(); }));
}

Screen::~Screen() {
  // The hooks capture `this`, so they go first. The painter uses the window's renderer and must be
  // gone before the window is.
  for (auto id : hooks_) device_.RemoveFrameHook(id);
  painter_.reset();
  window_.reset();
}

Screen& Screen::Of(engine::Device& device) {
  if (auto* s = device.FindService<Screen>()) return *s;
  return device.AddService<Screen>(device);
}

void Screen::SetSize(int width, int height) {
  // A size out of range is ignored without a log entry, and the old size stays.
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return;
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  // Moves the hierarchy version, which makes the next UpdateLayout run a full pass for the new
  // size.
  device_.MarkHierarchyChanged();
}

Rect Screen::safeArea() const {
  Rect whole{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
  // The simulated area is cut to the current screen, so one set for 1080x1920 still fits after
  // SetSize(720, 1280).
  return safeArea_ ? safeArea_->Intersect(whole) : whole;
}

bool Screen::keyboardVisible() const {
  return keyboardSimulated_ && focused_.Get() != nullptr;
}
float Screen::keyboardHeight() const {
  return keyboardVisible() ? keyboardHeight_ : 0;
}

void Screen::SimulateKeyboard(bool enabled, float heightPixels) {
  keyboardSimulated_ = enabled;
  keyboardHeight_ = heightPixels;
}

Rect Screen::keyboardArea() const {
  if (!keyboardVisible()) return {};
  // The height is clamped here but not in keyboardHeight(): 2500 on a screen 1920 high covers the
  // whole screen, and a negative height gives an area of no height.
  return {0, 0, static_cast<float>(width_), std::clamp(keyboardHeight_, 0.0f, static_cast<float>(height_))};
}

// --- pointer -----------------------------------------------------------------------------------

engine::GameObject* Screen::Raycast(Vec2 position) {
  // Items come in drawing order, so walking them backwards meets the top-most graphic first. A
  // point outside an item's clip falls through to whatever lies beneath.
  auto items = BuildDrawList(device_);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->hittable || !it->screenRect.Contains(position)) continue;
    if (it->clipped && !it->clip.Contains(position)) continue;
    return &it->graphic->gameObject();
  }
  return nullptr;
}

void Screen::PointerDown(Vec2 position, int pointerId) {
  engine::DeviceScope scope(device_);
  if (pointers_.count(pointerId)) PointerUp(position, pointerId);  // a lost release
  engine::GameObject* hit = Raycast(position);
  engine::GameObject* down = FindHandler<PointerDownHandler>(hit);
  // A press anywhere but on the field being edited ends its edit.
  if (InputField* f = focused_.Get(); f && (!down || down != &f->gameObject())) f->DeactivateInputField();
  PointerState st;
  st.pressPosition = st.last = position;
  st.click = FindHandler<PointerClickHandler>(hit);
  st.drag = FindHandler<DragHandler>(hit);
  // With no press handler the click target is remembered instead, so that its release handlers, if
  // it has them, still hear of the release.
  st.press = down ? down : st.click.Get();
  engine::Handle<engine::GameObject> downH(down);
  // Stored before the handlers run, so that a move or release sent from inside OnPointerDown finds
  // this press.
  pointers_[pointerId] = st;
  PointerEvent e{position, position, pointerId};
  Send<PointerDownHandler>(downH.Get(), [&](PointerDownHandler& h) { h.OnPointerDown(e); });
}

void Screen::PointerMove(Vec2 position, int pointerId) {
  engine::DeviceScope scope(device_);
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return;
  PointerState& st = it->second;
  PointerEvent e{position, st.pressPosition, pointerId};
  Vec2 moved = position - st.pressPosition;
  // Distance is measured from the press, not from the last move, so slow movement adds up. With a
  // threshold of 10, a press at (100, 100) starts dragging at (106, 108), as hypot(6, 8) is 10.
  if (!st.dragging && st.drag && std::hypot(moved.x, moved.y) >= config_.dragThreshold) {
    st.dragging = true;
    Send<DragHandler>(st.drag.Get(), [&](DragHandler& h) { h.OnBeginDrag(e); });
  }
  it = pointers_.find(pointerId);  // a handler may have sent input of its own
  if (it == pointers_.end()) return;
  // The delta counts from the last move, and `last` also advances before the drag begins. Two
  // moves of 6 pixels with a threshold of 10 start the drag on the second, and OnDrag gets 6, not
  // 12.
  Vec2 delta = position - it->second.last;
  it->second.last = position;
  if (it->second.dragging) Send<DragHandler>(it->second.drag.Get(), [&](DragHandler& h) { h.OnDrag(e, delta); });
}

void Screen::PointerUp(Vec2 position, int pointerId) {
  engine::DeviceScope scope(device_);
  auto it = pointers_.find(pointerId);
  if (it == pointers_.end()) return;
  // The record is copied and erased before any handler runs, so a handler can press again with the
  // same id without losing the new press.
  PointerState st = it->second;
  pointers_.erase(it);
  PointerEvent e{position, st.pressPosition, pointerId};
  Send<PointerUpHandler>(st.press.Get(), [&](PointerUpHandler& h) { h.OnPointerUp(e); });
  if (st.dragging) {
    Send<DragHandler>(st.drag.Get(), [&](DragHandler& h) { h.OnEndDrag(e); });
    return;  // a drag is never a click
  }
  // The hit test is repeated after OnPointerUp, which may have moved or hidden things. A click
  // needs the same target at press and release; if that target was destroyed its handle is null
  // and no click is sent.
  engine::GameObject* clickNow = FindHandler<PointerClickHandler>(Raycast(position));
  if (clickNow && clickNow == st.click.Get())
    Send<PointerClickHandler>(clickNow, [&](PointerClickHandler& h) { h.OnPointerClick(e); });
}

void Screen::Scroll(Vec2 position, Vec2 wheelDelta) {
  engine::DeviceScope scope(device_);
  PointerEvent e{position, position, 0};
  Send<ScrollHandler>(FindHandler<ScrollHandler>(Raycast(position)),
                      [&](ScrollHandler& h) { h.OnScroll(e, wheelDelta); });
}

void Screen::TextInput(std::string_view utf8) {
  engine::DeviceScope scope(device_);
  if (InputField* f = focused_.Get()) f->AppendText(utf8);
}

void Screen::KeyDown(Key key) {
  engine::DeviceScope scope(device_);
  InputField* f = focused_.Get();
  if (!f) return;
  // Return, Escape and Tab end the edit alike; no branch here restores the old text or moves on to
  // another field.
  switch (key) {
    case Key::Return:
    case Key::Escape:
    case Key::Tab:
      f->DeactivateInputField();
      break;
    case Key::Backspace:
      f->Backspace();
      break;
  }
}

void Screen::SetFocusedField(InputField* field) {
  InputField* old = focused_.Get();
  if (old == field) return;
  // The new field is stored before the old one is deactivated, so code that runs during the
  // deactivation already sees the new focus.
  focused_ = field;
  if (old && old->isFocused()) old->DeactivateInputField();
  // Reads focused_ again instead of testing `field`, since deactivating the old field may have
  // changed the focus once more.
  if (window_) window_->SetTextInput(focused_.Get() != nullptr);
}

// --- layout and drawing -------------------------------------------------------------------------

void Screen::UpdateLayout() {
  engine::DeviceScope scope(device_);
  // The cached canvases are raw pointers, good only for the hierarchy version they were found at.
  if (canvasesVersion_ != device_.hierarchyVersion()) {
    canvases_ = FindRootCanvases(device_);
    canvasesVersion_ = device_.hierarchyVersion();
  }
  // Sorted on every call, outside the version check, so a changed drawing order is noticed even
  // when the version stands still.
  std::vector<Canvas*> canvases = DrawOrder(canvases_);
  // A new screen size or scaler setting moves the version as the root rectangles are read.
  for (Canvas* c : canvases) RectTransform::Of(c->gameObject()).rect();
  const std::uint64_t version = device_.hierarchyVersion();
  if (laidOut_.version == version && laidOut_.canvases == canvases && laidOut_.settings.Matches()) {
    for (Graphic* g : laidOut_.graphics) {
      g->RebuildIfNeeded();
      // The listed graphics are raw pointers too. Once a rebuild moves the version they may no
      // longer exist, so the loop must not take another step.
      if (device_.hierarchyVersion() != version) {
        laidOut_.version = 0;  // a mesh changed the tree: the rest waits for the next pass
        break;
      }
    }
    return;
  }
  // The full pass starts here. If it begins at version 41 and ends at 42, 0 is stored below and
  // the next call runs another; if that one stays at 42, 42 is stored and later calls take the
  // short path.
  ++layoutPasses_;
  laidOut_.graphics.clear();
  for (Canvas* c : canvases) {
    RectTransform& root = RectTransform::Of(c->gameObject());
    // Layout comes before meshes because it can change the rectangles they are built for.
    // RebuildMeshes also fills the list that the short path walks.
    RebuildLayout(root);
    RebuildMeshes(root, &laidOut_.graphics);
  }
  // A pass that moved something may move more in the next one, as when every frame ran one.
  laidOut_.version = device_.hierarchyVersion() == version ? version : 0;
  laidOut_.canvases = std::move(canvases);
  // Captures from laidOut_.canvases because the local list was moved from just above.
  laidOut_.settings.Capture(laidOut_.canvases);
}

void Screen::PumpWindowEvents() {
  if (!window_) return;
  window_->Pump(*this);
  if (!window_->open()) device_.app().Quit();
}

bool Screen::Draw() {
  engine::DeviceScope scope(device_);
  if (!EnsurePainter()) return false;
  painter_->DrawFrame(device_, width_, height_, config_.clearColor);
  drawnThisFrame_ = true;
  ++framesDrawn_;
  return true;
}

void Screen::Present() {
  // Presents only a frame that was drawn, and clears the flag in either case so that the next
  // frame starts undrawn.
  if (window_ && drawnThisFrame_) window_->Present();
  drawnThisFrame_ = false;
}

bool Screen::EnsurePainter() {
  // The window's painter is made once in the constructor and never replaced here; a headless one
  // is remade whenever the screen size has changed.
  if (mode_ == ScreenMode::Window) return painter_ && painter_->ok();
  if (!painter_ || painter_->width() != width_ || painter_->height() != height_) {
    painter_.reset();
    painter_ = std::make_unique<Painter>(width_, height_, config_.fontFile, device_.log());
  }
  return painter_->ok();
}

FrameImage Screen::CaptureFrame() {
  engine::DeviceScope scope(device_);
  if (!EnsurePainter()) return {};
  // A window frame already drawn is read as it is, so the image matches what will be shown.
  // Otherwise layout and drawing run now, without counting in framesDrawn().
  if (mode_ == ScreenMode::Headless || !drawnThisFrame_) {
    UpdateLayout();
    painter_->DrawFrame(device_, width_, height_, config_.clearColor);
    // Lets Present show this drawing at the end of the frame.
    if (mode_ == ScreenMode::Window) drawnThisFrame_ = true;
  }
  return painter_->ReadPixels();
}

bool Screen::SaveScreenshot(const std::filesystem::path& path) {
  FrameImage img = CaptureFrame();
  // An empty image is how CaptureFrame reports that it had nothing to draw to.
  if (img.empty()) {
    device_.log().Error("[Screen] Nothing to capture for " + path.filename().string() + ".");
    return false;
  }
  if (!WritePng(img, path)) {
    device_.log().Error("[Screen] Could not write the screenshot " + path.filename().string() + ".");
    return false;
  }
  return true;
}

bool Screen::windowOpen() const {
  return window_ && window_->open();
}

}  // namespace hummbox::ui
