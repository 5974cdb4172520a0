// SafeArea: fits its panel into the part of the screen clear of notches and rounded corners,
// once at creation (later changes of orientation or safe area are not followed).
//
// Needs: platform/ui (RectTransform, Screen).
#pragma once

#include "platform/engine/Component.h"

namespace hummbox::shell {

class SafeArea : public engine::Component {
 public:
  // Anchors the panel's rectangle to the screen's safe area.
  void RefreshSafeArea();

 protected:
  void Awake() override { RefreshSafeArea(); }
};

}  // namespace hummbox::shell
