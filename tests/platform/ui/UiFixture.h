// A device with a headless screen and one canvas, and helpers that place widgets on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Clock.h"
#include "platform/engine/Device.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"

namespace hummbox::ui::testing {

// A 400 x 300 screen whose canvas units are pixels.
class UiWorld {
 public:
  explicit UiWorld(int width = 400, int height = 300) : device_(Config()), scope_(device_) {
    ScreenConfig cfg;
    cfg.width = width;
    cfg.height = height;
    screen_ = &device_.AddService<Screen>(device_, cfg);
    canvasObject_ = device_.CreateObject("Canvas");
    canvas_ = canvasObject_->AddComponent<Canvas>();
  }

  // A coloured rectangle with its lower-left corner at `pos` (from the parent's lower-left).
  engine::GameObject* Box(const char* name, Vec2 pos, Vec2 size, engine::GameObject* parent = nullptr,
                          Color color = {1, 1, 1, 1}) {
    engine::GameObject* g = device_.CreateObject(name, parent ? parent : canvasObject_);
    RectTransform::Of(*g).Place({0, 0}, pos, size);
    g->AddComponent<Image>()->SetColor(color);
    return g;
  }
  Button* ButtonAt(const char* name, Vec2 pos, Vec2 size, engine::GameObject* parent = nullptr) {
    return Box(name, pos, size, parent)->AddComponent<Button>();
  }
  // One frame of 1/60 s on the manual clock.
  void StepFrame() {
    clock_->Advance(1.0 / 60);
    device_.Step();
  }
  void Click(Vec2 at) {
    screen_->PointerDown(at);
    screen_->PointerUp(at);
  }

  engine::DeviceConfig Config() {
    engine::DeviceConfig c;
    c.name = "ui";
    c.clock = clock_;
    return c;
  }

  std::shared_ptr<engine::ManualClock> clock_ = std::make_shared<engine::ManualClock>();
  engine::Device device_;
  engine::DeviceScope scope_;
  Screen* screen_ = nullptr;
  engine::GameObject* canvasObject_ = nullptr;
  Canvas* canvas_ = nullptr;
};

class UiFixture : public ::testing::Test, public UiWorld {};

}  // namespace hummbox::ui::testing
