/*
 * Sizes and places the children of rows and columns, then brings the meshes below the same root up
 * to date. PreferredSize measures without moving anything, reaching nested groups through
 * PreferredSizeOf, and Arrange writes each child's anchors, size and position. RebuildTree decides
 * in which order objects are arranged. Layout has to finish before the mesh pass, because a mesh
 * is built from its graphic's rectangle. Rows and columns share the code through At, where axis 0
 * is x and 1 is y.
 */
#include "platform/ui/LayoutGroup.h"

#include <algorithm>

#include "platform/engine/GameObject.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"

namespace hummbox::ui {

namespace {
float& At(Vec2& v, int axis) {
  return axis == 0 ? v.x : v.y;
}

// Inactive children and those without a RectTransform are left out, so they take up neither room
// nor spacing.
std::vector<RectTransform*> LayoutChildren(const engine::GameObject& g) {
  std::vector<RectTransform*> out;
  for (auto& ch : g.children())
    if (ch->activeSelf())
      if (auto* rt = ch->GetComponent<RectTransform>()) out.push_back(rt);
  return out;
}

void RebuildTree(engine::GameObject& g) {
  if (!g.activeInHierarchy()) return;
  auto* group = g.GetComponent<LayoutGroup>();
  if (auto* fitter = g.GetComponent<ContentSizeFitter>(); fitter && fitter->isActiveAndEnabled()) {
    // Children first, so the wanted size is computed from their final sizes.
    for (auto& ch : g.children()) RebuildTree(*ch);
    Vec2 want = (group && group->isActiveAndEnabled()) ? group->PreferredSize() : RectTransform::Of(g).rect().size();
    if (fitter->fitWidth) RectTransform::Of(g).SetSizeWithCurrentAnchors(0, want.x);
    if (fitter->fitHeight) RectTransform::Of(g).SetSizeWithCurrentAnchors(1, want.y);
    // Placing waits until the object has its fitted size, since Arrange reads that size to fill
    // children across the axis.
    if (group && group->isActiveAndEnabled()) group->Arrange();
    return;
  }
  // A group sets its children's sizes before they lay out their own children.
  if (group && group->isActiveAndEnabled()) group->Arrange();
  for (auto& ch : g.children()) RebuildTree(*ch);
}

void RebuildMeshTree(engine::GameObject& g, std::vector<Graphic*>* looked) {
  if (!g.activeInHierarchy()) return;
  for (auto* gr : g.GetComponents<Graphic>())
    if (gr->isActiveAndEnabled()) {
      if (looked) looked->push_back(gr);
      gr->RebuildIfNeeded();
    }
  for (auto& ch : g.children()) RebuildMeshTree(*ch, looked);
}
}  // namespace

// Later steps win, axis by axis: an active nested group's wanted size replaces the current size,
// and a LayoutElement value of 0 or more replaces either. A 100x40 child without a group, with
// preferredWidth 200 and no preferred height, gives 200x40.
Vec2 PreferredSizeOf(RectTransform& child) {
  Vec2 size = child.rect().size();
  if (auto* group = child.GetComponent<LayoutGroup>(); group && group->isActiveAndEnabled())
    size = group->PreferredSize();
  if (auto* le = child.GetComponent<LayoutElement>(); le && le->isActiveAndEnabled()) {
    if (le->preferredWidth >= 0) size.x = le->preferredWidth;
    if (le->preferredHeight >= 0) size.y = le->preferredHeight;
  }
  return size;
}

Vec2 LayoutGroup::PreferredSize() const {
  int across = 1 - axis_;
  float along = 0, wide = 0;
  auto kids = LayoutChildren(gameObject());
  for (std::size_t i = 0; i < kids.size(); ++i) {
    Vec2 s = PreferredSizeOf(*kids[i]);
    // Spacing counts only between children: heights 40 and 60 with spacing 10 make 110 along a
    // column.
    along += At(s, axis_) + (i > 0 ? spacing : 0);
    wide = std::max(wide, At(s, across));
  }
  Vec2 out;
  At(out, axis_) = along + (axis_ == 0 ? padding.left + padding.right : padding.top + padding.bottom);
  At(out, across) = wide + (across == 0 ? padding.left + padding.right : padding.top + padding.bottom);
  return out;
}

Vec2 LayoutGroup::Arrange() {
  Rect own = RectTransform::Of(gameObject()).rect();
  float innerW = own.width - padding.left - padding.right;
  float innerH = own.height - padding.top - padding.bottom;
  float cursor = axis_ == 0 ? padding.left : padding.top;  // from the left edge, or down from the top
  for (RectTransform* rt : LayoutChildren(gameObject())) {
    Vec2 s = PreferredSizeOf(*rt);
    // Only the size across the axis is overridden; along it the child keeps its preferred size.
    if (childControlWidth && axis_ == 1) s.x = innerW;
    if (childControlHeight && axis_ == 0) s.y = innerH;
    Vec2 p = rt->pivot();
    // Anchored at the parent's top-left corner: x grows right, y grows up (so rows go negative).
    float left = axis_ == 0 ? cursor : padding.left;
    float top = axis_ == 1 ? cursor : padding.top;
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetSizeDelta(s);
    // In a column without padding, a 100x40 first child with pivot (0.5, 0.5) lands at (50, -20);
    // with spacing 10 the cursor then stands at 50 for the next one.
    rt->SetAnchoredPosition({left + p.x * s.x, -(top + (1 - p.y) * s.y)});
    cursor += At(s, axis_) + spacing;
  }
  return PreferredSize();
}

void ForceRebuildLayoutImmediate(RectTransform& root) {
  RebuildLayout(root);
  RebuildMeshes(root);
}

void RebuildLayout(RectTransform& root) {
  RebuildTree(root.gameObject());
}

void RebuildMeshes(RectTransform& root, std::vector<Graphic*>* looked) {
  RebuildMeshTree(root.gameObject(), looked);
}

}  // namespace hummbox::ui
