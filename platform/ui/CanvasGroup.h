// CanvasGroup: a common alpha and input switches for an object and everything under it.
// Alphas multiply down the hierarchy; a group that is not interactable makes every button and
// field under it non-interactable; a group that does not block raycasts lets the pointer pass
// through its graphics to whatever lies below.
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace hummbox::ui {

class CanvasGroup : public engine::Component {
 public:
  float alpha = 1.0f;
  bool interactable = true;
  bool blocksRaycasts = true;

  // The product of the alphas of the active, enabled groups on `object` and above it.
  static float EffectiveAlpha(const engine::GameObject& object);
  // False when an active, enabled group on `object` or above it is not interactable.
  static bool GroupsAllowInteraction(const engine::GameObject& object);
};

}  // namespace hummbox::ui
