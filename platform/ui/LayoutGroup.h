// Layout groups place the active children of their object in a column (VerticalLayoutGroup,
// top to bottom) or a row (HorizontalLayoutGroup, left to right), in hierarchy order, with
// padding and spacing. Each child takes its preferred size along the group's axis: its
// LayoutElement's preferred size when it has one, else its current size. With
// childControlWidth/Height the group also sets the children's size across the axis to fill it.
// ContentSizeFitter makes its object exactly as large as its layout group wants (for the
// content of a scroll view). The layout pass runs before every draw in which something it reads
// changed (Screen::UpdateLayout); ForceRebuildLayoutImmediate runs it now for one subtree.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/UiTypes.h"

namespace hummbox::ui {

class Graphic;
class RectTransform;

struct Padding {
  float left = 0, right = 0, top = 0, bottom = 0;
  friend bool operator==(const Padding&, const Padding&) = default;
};

class LayoutElement : public engine::Component {
 public:
  float preferredWidth = -1;   // < 0: not set
  float preferredHeight = -1;  // < 0: not set
};

class LayoutGroup : public engine::Component {
 public:
  Padding padding;
  float spacing = 0;
  bool childControlWidth = false;
  bool childControlHeight = false;

  // Places the children now; returns the size the group wants (padding included).
  Vec2 Arrange();
  // The size the group wants for its current children, without moving them.
  Vec2 PreferredSize() const;

 protected:
  explicit LayoutGroup(int axis) : axis_(axis) {}

 private:
  int axis_;  // 0: a row, 1: a column
};

class VerticalLayoutGroup : public LayoutGroup {
 public:
  VerticalLayoutGroup() : LayoutGroup(1) {}
};

class HorizontalLayoutGroup : public LayoutGroup {
 public:
  HorizontalLayoutGroup() : LayoutGroup(0) {}
};

class ContentSizeFitter : public engine::Component {
 public:
  bool fitWidth = false;
  bool fitHeight = true;
};

// Runs layout groups and fitters under `root` (children first), then rebuilds dirty meshes.
void ForceRebuildLayoutImmediate(RectTransform& root);
// The two halves of it. RebuildMeshes also lists, in order, the active graphics it looked at.
void RebuildLayout(RectTransform& root);
void RebuildMeshes(RectTransform& root, std::vector<Graphic*>* looked = nullptr);
// Preferred size of one layout child (see above).
Vec2 PreferredSizeOf(RectTransform& child);

}  // namespace hummbox::ui
