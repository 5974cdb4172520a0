// Pointer events: how the screen tells widgets about presses.
//
// A press goes to the top-most pointer target under the pointer (see Graphic::raycastTarget):
//  - pointer down goes to the nearest object at or above the hit that has a PointerDownHandler
//    (every such component on it is told);
//  - pointer up goes to the object that got the press, wherever the pointer is let go;
//  - click goes to the nearest object with a PointerClickHandler, only when the pointer is let
//    go over the same object that it went down on, and the press did not turn into a drag.
// Components take the interfaces they need beside engine::Component.
#pragma once

#include "platform/ui/UiTypes.h"

namespace hummbox::ui {

struct PointerEvent {
  Vec2 position;       // screen pixels, origin bottom-left
  Vec2 pressPosition;  // where the pointer went down
  int pointerId = 0;   // 0: the mouse; touches count from 1
};

class PointerDownHandler {
 public:
  virtual ~PointerDownHandler() = default;
  virtual void OnPointerDown(const PointerEvent& e) = 0;
};

class PointerUpHandler {
 public:
  virtual ~PointerUpHandler() = default;
  virtual void OnPointerUp(const PointerEvent& e) = 0;
};

class PointerClickHandler {
 public:
  virtual ~PointerClickHandler() = default;
  virtual void OnPointerClick(const PointerEvent& e) = 0;
};

// Dragging, for scroll views: a press that moves beyond the drag threshold begins a drag at
// the nearest object with a DragHandler, and no click follows it.
class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void OnBeginDrag(const PointerEvent& e) = 0;
  virtual void OnDrag(const PointerEvent& e, Vec2 screenDelta) = 0;
  virtual void OnEndDrag(const PointerEvent& e) = 0;
};

// Mouse wheel or touchpad scrolling, for scroll views.
class ScrollHandler {
 public:
  virtual ~ScrollHandler() = default;
  virtual void OnScroll(const PointerEvent& e, Vec2 wheelDelta) = 0;
};

}  // namespace hummbox::ui
