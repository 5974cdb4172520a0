// LayoutSnapshot: the settings of the layout groups, elements and fitters under a screen's
// canvases as the last layout pass read them. Those settings are plain fields, so the screen
// compares them before it skips a pass; the objects themselves cannot change without the
// device's hierarchy version moving, which the screen checks first.
// Needs: platform/engine.
#pragma once

#include <vector>

#include "platform/ui/LayoutGroup.h"

namespace hummbox::ui {

class Canvas;

class LayoutSnapshot {
 public:
  // Reads the settings of every active layout component under `canvases`.
  void Capture(const std::vector<Canvas*>& canvases);
  // False when a captured setting changed since (valid while the hierarchy version stands).
  bool Matches() const;

 private:
  struct Settings {
    Padding padding;
    float a = 0, b = 0;         // spacing, or the preferred width and height
    bool x = false, y = false;  // the child-control or fit switches
    friend bool operator==(const Settings&, const Settings&) = default;
  };
  enum class Kind { Group, Element, Fitter };
  struct Entry {
    const engine::Component* component;
    Kind kind;
    Settings settings;
  };
  static Settings Read(const engine::Component& component, Kind kind);
  void CaptureTree(const engine::GameObject& g);

  std::vector<Entry> entries_;
};

}  // namespace hummbox::ui
