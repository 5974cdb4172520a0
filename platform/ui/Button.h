// Button: a pressable widget. onClick runs on a click (down and up on the button), onPointerDown
// and onPointerUp on the press itself, all only while the button is interactable: its own flag
// set, its object active, and no group above it that is not interactable. The button's look is
// its Image (or any graphic on the object); a non-interactable button is drawn dimmed.
#pragma once

#include "platform/engine/Component.h"
#include "platform/ui/PointerEvents.h"
#include "platform/ui/UiEvent.h"

namespace hummbox::ui {

class Button : public engine::Component,
               public PointerDownHandler,
               public PointerUpHandler,
               public PointerClickHandler {
 public:
  UiEvent<> onClick;
  UiEvent<> onPointerDown;
  UiEvent<> onPointerUp;

  bool interactable() const { return interactable_; }
  void SetInteractable(bool on) { interactable_ = on; }
  // Its own flag, an active object and no blocking group.
  bool IsInteractable() const;

  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  void OnPointerClick(const PointerEvent& e) override;

  // Runs the click as a press would (tests and keyboard activation); false when not interactable.
  bool Press();

 private:
  bool interactable_ = true;
};

}  // namespace hummbox::ui
