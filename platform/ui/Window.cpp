/*
 * Opens the SDL window with a renderer and turns queued SDL events into calls on the screen. Open
 * builds both or returns null; from then on Pump drains the queue, mapping window and touch
 * coordinates to output pixels with the origin at the bottom, and Present shows what was drawn. A
 * close request only clears open_, so the window lives until the object is destroyed.
 */
#include "platform/ui/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "platform/ui/Screen.h"

namespace hummbox::ui {

std::unique_ptr<Window> Window::Open(const ScreenConfig& config, std::string* why) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
  // A named driver other than dummy is tried even with no display variable set, so offscreen goes
  // on to SDL while an unset driver stops here.
  if ((driver && std::strcmp(driver, "dummy") == 0) || (noDisplay && !driver)) {
    if (why) *why = "no display";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (why) *why = SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<Window> w(new Window());
  w->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, config.width,
                                config.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    if (why) *why = SDL_GetError();
    // The destructor releases the video subsystem only when a window exists, so this path has to
    // balance the init itself.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED);
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) {
    if (why) *why = SDL_GetError();
    return nullptr;  // the destructor closes the window
  }
  SDL_StopTextInput();  // typed text only while a field has the focus
  return w;
}

Window::~Window() {
  // The renderer belongs to the window, so it goes first, and the subsystem last.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

void Window::OutputSize(int& w, int& h) const {
  if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) SDL_GetWindowSize(window_, &w, &h);
}

void Window::Present() {
  SDL_RenderPresent(renderer_);
}

void Window::SetTextInput(bool on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

void Window::Pump(Screen& screen) {
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(window_, &ww, &wh);
  OutputSize(ow, oh);
  // Mouse events come in window units, which can be coarser than output pixels: an 800x600 window
  // with 1600x1200 output gives ratios of 2, and a click at (100, 50) lands at (200, 1100).
  float sx = ww > 0 ? static_cast<float>(ow) / ww : 1, sy = wh > 0 ? static_cast<float>(oh) / wh : 1;
  // SDL's window coordinates run down from the top; the screen's run up from the bottom.
  auto at = [&](int x, int y) { return Vec2{x * sx, oh - y * sy}; };
  // Touch positions are normalized fractions of the window, so they scale by the output size
  // alone.
  auto finger = [&](float nx, float ny) { return Vec2{nx * ow, oh - ny * oh}; };
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_QUIT:
        open_ = false;
        break;
      case SDL_WINDOWEVENT:
        if (ev.window.event == SDL_WINDOWEVENT_CLOSE) open_ = false;
        if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          // Both lambdas capture by reference, so refreshing these values here makes later events
          // in the same queue use the new size.
          OutputSize(ow, oh);
          SDL_GetWindowSize(window_, &ww, &wh);
          sx = ww > 0 ? static_cast<float>(ow) / ww : 1;
          sy = wh > 0 ? static_cast<float>(oh) / wh : 1;
          screen.SetSize(ow, oh);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL can also report a touch as mouse events; dropping those keeps one tap from arriving
        // twice, as the finger cases already send it.
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT) {
          mouseDown_ = true;
          screen.PointerDown(at(ev.button.x, ev.button.y), 0);
        }
        break;
      case SDL_MOUSEBUTTONUP:
        if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
          mouseDown_ = false;
          screen.PointerUp(at(ev.button.x, ev.button.y), 0);
        }
        break;
      case SDL_MOUSEMOTION:
        if (ev.motion.which != SDL_TOUCH_MOUSEID && mouseDown_) screen.PointerMove(at(ev.motion.x, ev.motion.y), 0);
        break;
      case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        SDL_GetMouseState(&mx, &my);
        float dir = ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
        screen.Scroll(at(mx, my), {-ev.wheel.preciseX * dir, ev.wheel.preciseY * dir});
        break;
      }
      case SDL_FINGERDOWN:
        // Pointer 0 is the mouse, so fingers start at 1: finger id 0 becomes pointer 1.
        screen.PointerDown(finger(ev.tfinger.x, ev.tfinger.y), 1 + static_cast<int>(ev.tfinger.fingerId & 0xFFFF));
        break;
      case SDL_FINGERMOTION:
        screen.PointerMove(finger(ev.tfinger.x, ev.tfinger.y), 1 + static_cast<int>(ev.tfinger.fingerId & 0xFFFF));
        break;
      case SDL_FINGERUP:
        screen.PointerUp(finger(ev.tfinger.x, ev.tfinger.y), 1 + static_cast<int>(ev.tfinger.fingerId & 0xFFFF));
        break;
      case SDL_TEXTINPUT:
        screen.TextInput(ev.text.text);
        break;
      case SDL_KEYDOWN:
        switch (ev.key.keysym.sym) {
          case SDLK_RETURN:
          case SDLK_KP_ENTER:
            screen.KeyDown(Key::Return);
            break;
          case SDLK_ESCAPE:
            screen.KeyDown(Key::Escape);
            break;
          case SDLK_BACKSPACE:
            screen.KeyDown(Key::Backspace);
            break;
          case SDLK_TAB:
            screen.KeyDown(Key::Tab);
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }
}

}  // namespace hummbox::ui
