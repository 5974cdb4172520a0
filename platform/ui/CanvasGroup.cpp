/*
 * Both queries climb from the object itself to the root at each call, skipping inactive or
 * disabled groups: two alphas of 0.5 give 0.25, while a single non-interactable group is enough to
 * refuse.
 */
#include "platform/ui/CanvasGroup.h"

namespace hummbox::ui {

float CanvasGroup::EffectiveAlpha(const engine::GameObject& object) {
  float a = 1.0f;
  for (const engine::GameObject* g = &object; g; g = g->parent())
    for (auto* group : g->GetComponents<CanvasGroup>())
      if (group->isActiveAndEnabled()) a *= group->alpha;
  return a;
}

bool CanvasGroup::GroupsAllowInteraction(const engine::GameObject& object) {
  for (const engine::GameObject* g = &object; g; g = g->parent())
    for (auto* group : g->GetComponents<CanvasGroup>())
      if (group->isActiveAndEnabled() && !group->interactable) return false;
  return true;
}

}  // namespace hummbox::ui
