// BubbleEffect: makes its element pulse without end — out to scaleAmount × its scale and back,
// duration seconds each way, on the game clock — until StopBubbleAnimation.
//
// Needs: platform/tween.
#pragma once

#include "platform/engine/Component.h"
#include "platform/tween/Tweens.h"

namespace hummbox::shell {

class BubbleEffect : public engine::Component {
 public:
  float scaleAmount = 1.1f;
  float duration = 0.5f;

  // Stops the pulse and puts the element at scale 1.
  void StopBubbleAnimation();
  bool IsPulsing() const { return bubbleTween.IsActive(); }

 protected:
  void Start() override;

 private:
  tween::Tween bubbleTween;
};

}  // namespace hummbox::shell
