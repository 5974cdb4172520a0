/*
 * Flattens the hierarchy under the root canvases into one list, bottom first. The canvases are
 * collected, filtered and sorted, then Walk visits each one depth first, a parent before its
 * children. Alpha, raycast blocking and clip go down as by-value arguments, so what one branch
 * changes never reaches its siblings. Items hold plain Graphic pointers, so a list is usable only
 * while those graphics exist.
 */
#include "platform/ui/DrawList.h"

#include <algorithm>

#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollRect.h"

namespace hummbox::ui {

namespace {
void FindCanvases(engine::GameObject& g, std::vector<Canvas*>& out) {
  if (!g.activeSelf()) return;
  if (auto* c = g.GetComponent<Canvas>(); c && c->isActiveAndEnabled()) {
    out.push_back(c);
    return;  // canvases inside it belong to it
  }
  for (auto& ch : g.children()) FindCanvases(*ch, out);
}

struct Walk {
  std::vector<DrawItem>& out;
  void Visit(engine::GameObject& g, float alpha, bool blocks, bool clipped, Rect clip) {
    if (!g.activeSelf()) return;
    for (auto* group : g.GetComponents<CanvasGroup>())
      if (group->isActiveAndEnabled()) {
        alpha *= group->alpha;
        // Once a group lets the pointer through, no group further down can turn hits back on.
        blocks = blocks && group->blocksRaycasts;
      }
    auto* rt = g.GetComponent<RectTransform>();
    if (rt) {
      Rect sr = rt->ScreenRect();
      if (auto* mask = g.GetComponent<RectMask>(); mask && mask->isActiveAndEnabled()) {
        // The incoming clip means nothing until `clipped` is set, so the outermost mask replaces
        // it and nested masks intersect with it.
        clip = clipped ? clip.Intersect(sr) : sr;
        clipped = true;
      }
      Color tint{1, 1, 1, 1};
      // The tint is not passed on to children: only graphics on the button's own object are
      // dimmed.
      if (auto* b = g.GetComponent<Button>(); b && !b->IsInteractable()) tint = {0.78f, 0.78f, 0.78f, 0.5f};
      for (auto* gr : g.GetComponents<Graphic>()) {
        if (!gr->isActiveAndEnabled()) continue;
        DrawItem item;
        item.graphic = gr;
        item.toScreen = rt->LocalToScreen();
        item.screenRect = sr;
        item.clipped = clipped;
        item.clip = clip;
        item.alpha = alpha;
        item.tint = tint;
        item.hittable = blocks && gr->raycastTarget;
        out.push_back(item);
      }
    }
    for (auto& ch : g.children()) Visit(*ch, alpha, blocks, clipped, clip);
  }
};
}  // namespace

std::vector<Canvas*> FindRootCanvases(engine::Device& device) {
  std::vector<Canvas*> out;
  for (engine::Scene* s : {&device.scenes().ActiveScene(), &device.scenes().PersistentScene()})
    for (auto& root : s->roots()) FindCanvases(*root, out);
  return out;
}

std::vector<Canvas*> DrawOrder(std::vector<Canvas*> canvases) {
  std::erase_if(canvases, [](Canvas* c) { return c->renderMode != RenderMode::ScreenSpaceOverlay; });
  // Must be stable: canvases with equal sortingOrder keep the order they were found in, the active
  // scene's before the persistent scene's.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return canvases;
}

std::vector<Canvas*> RootCanvases(engine::Device& device) {
  return DrawOrder(FindRootCanvases(device));
}

std::vector<DrawItem> BuildDrawList(engine::Device& device) {
  std::vector<DrawItem> items;
  Walk walk{items};
  for (Canvas* c : RootCanvases(device)) walk.Visit(c->gameObject(), 1.0f, true, false, {});
  return items;
}

}  // namespace hummbox::ui
