// KeyboardAreaView: draws the screen's on-screen keyboard area (Screen::keyboardArea) while it is
// up — a dark tray of key caps along the bottom edge, so a touch-screen run shows what a phone's
// keyboard would cover. It only draws: typing still comes from the machine's keyboard.
//
// Needs: platform/ui (Screen keyboard area, Canvas).
#pragma once

#include "platform/engine/Component.h"

namespace hummbox::overlays {

class KeyboardAreaView : public engine::Component {
 public:
  // Above the game's screens, under the system's dialogs.
  static constexpr int kSortingOrder = 1200;
  static KeyboardAreaView* Install(engine::Device& device);

 protected:
  void Awake() override;
  void LateUpdate() override;

 private:
  engine::GameObject* tray_ = nullptr;
};

}  // namespace hummbox::overlays
