// AspectRatio: picks, once at creation, how its screen canvas scales with the screen's shape —
// a tablet-like screen (long side under 1.7 × the short one) blends width and height fitting
// at m_DefaultIpadValue, a phone-like one at m_DefaultPhoneValue.
//
// Needs: platform/ui (CanvasScaler, Screen).
#pragma once

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/ui/Canvas.h"

namespace hummbox::shell {

class AspectRatio : public engine::Component {
 public:
  static constexpr float kPhoneRatio = 1.7f;

  float m_DefaultIpadValue = 0.3f;
  float m_DefaultPhoneValue = 0.5f;

  void SetupRatio();

 protected:
  void Awake() override;

 private:
  engine::Handle<ui::CanvasScaler> canvasScaler;
};

}  // namespace hummbox::shell
