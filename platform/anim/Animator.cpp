/*
 * Plays the named states of a controller and turns their elapsed time into a pose.
 * CrossFadeInFixedTime fills a second slot, Advance moves both slots forward and promotes the
 * second once the fade time is used up, and pose() blends the two by transitionProgress. Slots
 * hold copies of the state's data, so playback does not point into the controller.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Device.h"

namespace hummbox::anim {

const AnimatorState* AnimatorController::Find(const std::string& state) const {
  for (const auto& s : states)
    if (s.name == state) return &s;
  return nullptr;
}

Pose SampleMotion(Motion motion, float seconds, float cycleSeconds) {
  constexpr float tau = 2 * std::numbers::pi_v<float>;
  // The floor keeps a zero or negative cycle from dividing by zero.
  float cycle = cycleSeconds > 0.01f ? cycleSeconds : 0.01f;
  float phase = tau * std::fmod(seconds, cycle) / cycle;
  Pose p;
  switch (motion) {
    case Motion::Still:
      break;
    case Motion::Idle:
      p.bob = 0.02f * (1 - std::cos(phase)) / 2;
      // Half the phase runs only from 0 to pi per cycle, so the lean swings out to one side and
      // returns to 0 as the phase wraps, without a jump.
      p.lean = 0.15f * std::sin(phase / 2);
      break;
    case Motion::Sing:
      // The mouth opens twice per bob: syllables over a swaying body.
      p.bob = 0.04f * (1 - std::cos(phase)) / 2;
      p.mouthOpen = 0.2f + 0.8f * (1 - std::cos(2 * phase)) / 2;
      p.lean = 0.3f * std::sin(phase);
      break;
    case Motion::Cheer:
      p.bob = 0.1f * std::abs(std::sin(phase));
      p.mouthOpen = 0.6f;
      break;
  }
  return p;
}

Animator::Playing Animator::Make(const AnimatorState& s, float time) const {
  return Playing{true, s.name, s.motion, s.cycleSeconds, time};
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  Rebind();
}

bool Animator::HasState(int layer, const std::string& state) const {
  return layer == kBaseLayer && controller_ && controller_->Find(state) != nullptr;
}

void Animator::CrossFadeInFixedTime(const std::string& state, float seconds, int layer, float offsetSeconds) {
  if (!HasState(layer, state)) return;
  // HasState has ruled out a missing controller and an unknown name, so Find cannot return null
  // here.
  const AnimatorState& s = *controller_->Find(state);
  Playing target = Make(s, std::max(0.0f, offsetSeconds));
  if (seconds <= 0 || !current_.has) {
    current_ = target;
    next_ = {};
    fade_ = fadeTime_ = 0;
    return;
  }
  // A cross-fade that interrupts another starts from whichever state weighs more now.
  if (next_.has && transitionProgress() >= 0.5f) current_ = next_;
  next_ = target;
  fade_ = seconds;
  fadeTime_ = 0;
}

void Animator::Rebind() {
  next_ = {};
  fade_ = fadeTime_ = 0;
  current_ = controller_ && !controller_->states.empty() ? Make(controller_->states.front(), 0) : Playing{};
}

void Animator::Advance(float seconds) {
  if (seconds <= 0) return;
  current_.time += seconds;
  if (!next_.has) return;
  // Both clocks run during a fade, so the promoted state keeps the time it has already played.
  next_.time += seconds;
  fadeTime_ += seconds;
  if (fadeTime_ >= fade_) {
    current_ = next_;
    next_ = {};
    fade_ = fadeTime_ = 0;
  }
}

void Animator::Update() {
  Advance(device().time().deltaTime());
}

Pose Animator::pose() const {
  Pose a = current_.has ? SampleMotion(current_.motion, current_.time, current_.cycle) : Pose{};
  if (!next_.has) return a;
  Pose b = SampleMotion(next_.motion, next_.time, next_.cycle);
  float w = transitionProgress();
  return Pose{a.bob + (b.bob - a.bob) * w, a.mouthOpen + (b.mouthOpen - a.mouthOpen) * w,
              a.lean + (b.lean - a.lean) * w};
}

}  // namespace hummbox::anim
