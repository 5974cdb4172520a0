/*
 * Runs one endless yoyo scale tween on its own object and keeps the handle for stopping it.
 */
#include "shell/BubbleEffect.h"

#include "platform/engine/GameObject.h"

namespace hummbox::shell {

void BubbleEffect::Start() {
  bubbleTween.Stop();
  engine::GameObject& self = gameObject();
  // The target is relative to the starting scale: 2 grows to 2.2 at the default amount.
  bubbleTween = tween::Tweens::Of(device())
                    .ScaleTo(self, self.transform().localScale() * scaleAmount, duration)
                    .SetLoops(tween::kInfinite, tween::LoopType::Yoyo);
}

void BubbleEffect::StopBubbleAnimation() {
  bubbleTween.Stop();
  gameObject().transform().SetLocalScale({1, 1, 1});
}

}  // namespace hummbox::shell
