// Window: the SDL2 window and its renderer, and the translation of SDL's mouse, touch,
// keyboard and window events into the screen's pointer and key input. Internal to the screen
// layer (Screen owns it in window mode).
#pragma once

#include <memory>
#include <string>

#include "platform/engine/Log.h"

struct SDL_Window;
struct SDL_Renderer;

namespace hummbox::ui {

class Screen;
struct ScreenConfig;

class Window {
 public:
  // Null (and the reason) when there is no display or SDL cannot open a window.
  static std::unique_ptr<Window> Open(const ScreenConfig& config, std::string* why);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Renderer* renderer() const { return renderer_; }
  bool open() const { return open_; }
  // Output size in pixels (may differ from the window's size on high-density displays).
  void OutputSize(int& w, int& h) const;
  // Hands every pending SDL event to the screen.
  void Pump(Screen& screen);
  void Present();
  void SetTextInput(bool on);

 private:
  Window() = default;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  bool open_ = true;
  bool mouseDown_ = false;
};

}  // namespace hummbox::ui
