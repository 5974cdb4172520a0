/*
 * Checks IsInteractable afresh as each pointer event arrives, so a button disabled between down
 * and up runs onPointerDown but neither onPointerUp nor onClick.
 */
#include "platform/ui/Button.h"

#include "platform/ui/CanvasGroup.h"

namespace hummbox::ui {

bool Button::IsInteractable() const {
  return interactable_ && isActiveAndEnabled() && CanvasGroup::GroupsAllowInteraction(gameObject());
}

void Button::OnPointerDown(const PointerEvent&) {
  if (IsInteractable()) onPointerDown.Invoke();
}

void Button::OnPointerUp(const PointerEvent&) {
  if (IsInteractable()) onPointerUp.Invoke();
}

void Button::OnPointerClick(const PointerEvent&) {
  Press();
}

bool Button::Press() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

}  // namespace hummbox::ui
