// Canvas: the root of one screen of widgets. Its object's rectangle covers the whole screen,
// in canvas units (screen pixels divided by the scale factor). Canvases draw in order of
// `sortingOrder`, then in the order they were made; inside one, objects draw in hierarchy order
// (later siblings on top), and the pointer goes to the top-most hit.
//
// CanvasScaler: how canvas units relate to pixels. With ScaleWithScreenSize the canvas fits a
// reference resolution: the factor blends, on a log scale, between fitting the width
// (matchWidthOrHeight 0) and fitting the height (1).
// Needs: a Screen service on the device (added headless when missing).
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/UiTypes.h"

namespace hummbox::ui {

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

class Screen;

class Canvas : public engine::Component {
 public:
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;  // only overlay canvases are drawn
  int sortingOrder = 0;

  bool isRootCanvas() const;
  // Screen pixels per canvas unit, from the scaler on this object (1 without one).
  float scaleFactor() const;
  // The screen service of this canvas's device (a device keeps its services until its objects are gone).
  Screen& screen() const;

  // Brings every canvas of the current device up to date now: layout groups, then the meshes
  // of graphics marked dirty.
  static void ForceUpdateCanvases();

 protected:
  void Awake() override;

 private:
  mutable Screen* screen_ = nullptr;
};

enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };

class CanvasScaler : public engine::Component {
 public:
  ScaleMode uiScaleMode = ScaleMode::ScaleWithScreenSize;
  Vec2 referenceResolution{1080, 1920};  // canvas units the screen is designed for
  float matchWidthOrHeight = 0.5f;       // 0: fit the width, 1: fit the height
  float constantScaleFactor = 1.0f;      // ConstantPixelSize only

  float ScaleFactorFor(Vec2 screenSize) const;
};

}  // namespace hummbox::ui
