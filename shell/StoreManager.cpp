/*
 * Moves a horizontal scroll view so that a chosen section starts at its left edge. Both tabs go
 * through ScrollPanel, which halts any motion, brings the layout up to date, asks GlideEnd for the
 * target position and starts a tween towards it. m_ScrollTween holds the current glide, so a new
 * request or the store's destruction can stop it.
 */
#include "shell/StoreManager.h"

#include <algorithm>
#include <limits>

#include "platform/engine/Device.h"
#include "platform/engine/Singleton.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace hummbox::shell {

namespace {

// The box around a rectangle's four corners, in `space`'s local units.
ui::Rect BoundsIn(const ui::RectTransform& rect, const ui::RectTransform& space) {
  // Starts inside out, with the largest value as minimum and the lowest as maximum, so the first
  // corner replaces both.
  ui::Vec2 lo{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
  ui::Vec2 hi{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
  for (ui::Vec2 corner : rect.GetWorldCorners()) {
    ui::Vec2 p = space.InverseTransformPoint(corner);
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  return ui::Rect::FromMinMax(lo, hi);
}

// Climbs the parent chain from `object`; the root counts as inside itself.
bool IsInside(const engine::GameObject& object, const engine::GameObject& root) {
  for (const engine::GameObject* g = &object; g; g = g->parent())
    if (g == &root) return true;
  return false;
}

void Show(const engine::Handle<engine::GameObject>& object, bool on) {
  if (engine::GameObject* g = object.Get()) g->SetActive(on);
}

}  // namespace

StoreManager* StoreManager::Instance() {
  return engine::CurrentInstance<StoreManager>();
}

void StoreManager::Awake() {
  if (StoreManager* other = Instance(); other && other != this) {
    device().Destroy(&gameObject());
    return;
  }
  device().SetInstance(this);
}

void StoreManager::Start() {
  if (ui::Button* coins = m_CoinsButton.Get()) coins->onClick.AddListener([this] { ScrollToCoins(); });
  if (ui::Button* tickets = m_TicketsButton.Get()) tickets->onClick.AddListener([this] { ScrollToTickets(); });
}

void StoreManager::OnDestroy() {
  m_ScrollTween.Stop();
  device().ClearInstance(this);
}

// The tab marks change even when ScrollPanel finds nothing to glide to, for instance when all the
// content already fits.
void StoreManager::ScrollToCoins() {
  ScrollPanel(m_CoinsPanel.Get());
  Show(m_FocusCoinsButton, true);
  Show(m_FocusTicketsButton, false);
}

void StoreManager::ScrollToTickets() {
  ScrollPanel(m_TicketsPanel.Get());
  Show(m_FocusTicketsButton, true);
  Show(m_FocusCoinsButton, false);
}

std::optional<float> StoreManager::GlideEnd(const ui::ScrollRect& view, engine::GameObject* target) {
  const ui::RectTransform* content = view.content.Get();
  const ui::RectTransform* targetRect = target ? target->GetComponent<ui::RectTransform>() : nullptr;
  if (!content || !targetRect || !IsInside(*target, content->gameObject())) return std::nullopt;
  const ui::RectTransform& viewport = view.viewRect();
  ui::Rect contentBox = BoundsIn(*content, viewport);
  ui::Rect targetBox = BoundsIn(*targetRect, viewport);
  ui::Rect viewBox = viewport.rect();
  float scrollable = contentBox.width - viewBox.width;
  // Content no wider than the view has nowhere to scroll, and the division below would be by zero
  // or by a negative width.
  if (scrollable <= 0.01f) return std::nullopt;
  // The distance still to go, as a share of the scrollable width, plus the present position. With
  // content 1500 wide, a view of 500 and position 0.2, a target 300 to the right gives 300 / 1000
  // + 0.2 = 0.5. A sum of 1.3 is cut to 1, the content's right end.
  float end = (targetBox.xMin() - viewBox.xMin()) / scrollable + view.horizontalNormalizedPosition();
  return std::clamp(end, 0.0f, 1.0f);
}

void StoreManager::ScrollPanel(engine::GameObject* targetPanel) {
  ui::ScrollRect* view = m_ScrollRect.Get();
  // Tested before anything is stopped, so an unusable target leaves a running glide alone.
  if (!view || !view->content || !targetPanel || !targetPanel->GetComponent<ui::RectTransform>() ||
      !IsInside(*targetPanel, view->content->gameObject()))
    return;
  m_ScrollTween.Stop();
  view->StopMovement();
  // Must come before GlideEnd, which measures corners: StoreAddButton shows the panel and scrolls
  // within one click, so the layout may not be current yet.
  ui::Canvas::ForceUpdateCanvases();
  std::optional<float> end = GlideEnd(*view, targetPanel);
  if (!end) return;
  // The tween keeps a handle, not a pointer, so a step after the scroll view is destroyed does
  // nothing.
  engine::Handle<ui::ScrollRect> glided = view;
  m_ScrollTween = tween::To(view->horizontalNormalizedPosition(), *end, kGlideSeconds,
                            [glided](float v) {
                              if (ui::ScrollRect* v2 = glided.Get()) v2->SetHorizontalNormalizedPosition(v);
                            })
                      .SetEase(tween::Ease::InOutSine)
                      .SetLoops(1);
}

}  // namespace hummbox::shell
