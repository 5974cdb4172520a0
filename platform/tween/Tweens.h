// Tweens: a device's running tweens. Scale tweens move an object's local scale to a target;
// value tweens feed a float to a per-step callback; a delay runs a completion callback after a
// time. Each has a duration, an easing curve, a number of cycles (one, several or endless) that
// restart or go there and back (yoyo), and a completion callback for the last cycle.
//
//   tween::ScaleTo(button, {0.8f, 0.8f, 1}, 0.2f).SetEase(tween::Ease::OutSine);
//   auto glide = tween::To(from, to, 0.5f, [&](float v) { view.SetPosition(v); });
//   auto pulse = tween::ScaleTo(badge, scale * 1.1f, 0.5f).SetLoops(tween::kInfinite, tween::LoopType::Yoyo);
//   tween::DelayedCall(5, [&] { restart.SetInteractable(true); }).SetLink(*this);
//   pulse.Stop();                                   // no completion callback
//
// Tweens run on the game clock (held while the time scale is 0) unless set to real time. They
// are stepped once per frame before drawing, in the order started, so a later tween of the same
// property wins. A scale tween ends silently when its object is destroyed, and any tween linked
// to an object (SetLink) ends silently with it. Elapsed time is measured from the frame time at
// which the tween started, so a tween never advances in the frame that starts it.
//
// Needs: platform/engine (Device frame hooks and times, Handle, Log).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/GameObject.h"

namespace hummbox::tween {

enum class Ease {
  Default,  // out-quad: quick start, gentle stop
  Linear,
  InOutSine,
  OutSine,
};
// The eased progress for linear progress t in 0..1 (clamped).
float Evaluate(Ease ease, float t);

enum class LoopType {
  Restart,  // every cycle goes from the start to the end
  Yoyo,     // odd cycles go back from the end to the start
};
constexpr int kInfinite = -1;

struct TweenState;
class Tweens;

// A handle of one tween. Copies refer to the same tween; a handle of a finished or stopped tween
// reads as not active and its setters do nothing.
class Tween {
 public:
  Tween() = default;

  bool IsActive() const;
  // Ends the tween where it is; no completion callback and no final step.
  void Stop();
  // Jumps to the end of the last cycle (the final step and the completion callback run); an
  // endless tween is only stopped.
  void Complete();

  Tween& SetEase(Ease ease);
  // cycles >= 1, or kInfinite. Values below 1 other than kInfinite count as 1.
  Tween& SetLoops(int cycles, LoopType type = LoopType::Restart);
  // Waits this long before the first cycle (the start value is read when it begins).
  Tween& SetDelay(float seconds);
  // Real time instead of game time.
  Tween& SetUpdate(bool realtime);
  Tween& OnComplete(std::function<void()> fn);
  // Ends the tween silently once `object` is destroyed.
  Tween& SetLink(const engine::Object& object);

  // Test view: linear progress of the whole tween, 0..1 (0 for endless ones).
  float ElapsedFraction() const;

 private:
  friend class Tweens;
  explicit Tween(std::weak_ptr<TweenState> s) : state_(std::move(s)) {}
  std::weak_ptr<TweenState> state_;
};

class Tweens : public engine::Service {
 public:
  explicit Tweens(engine::Device& device);
  ~Tweens() override;
  // The device's tweens, added (with their frame hook) on first use.
  static Tweens& Of(engine::Device& device);

  Tween ScaleTo(engine::GameObject& target, engine::Vec3 to, float duration);
  Tween To(float from, float to, float duration, std::function<void(float)> onStep);
  Tween DelayedCall(float seconds, std::function<void()> onComplete);

  // Stops every tween of this object (scale tweens and those linked to it).
  int StopAll(const engine::Object& target);
  std::size_t ActiveCount() const;

  // Steps every tween to the device's current frame times (the frame hook calls it).
  void StepAll();

 private:
  Tween Start(std::shared_ptr<TweenState> s);

  engine::Device& device_;
  engine::Device::HookId hook_ = 0;
  std::vector<std::shared_ptr<TweenState>> tweens_;
};

// The same, on the current device.
Tween ScaleTo(engine::GameObject& target, engine::Vec3 to, float duration);
Tween To(float from, float to, float duration, std::function<void(float)> onStep);
Tween DelayedCall(float seconds, std::function<void()> onComplete);

}  // namespace hummbox::tween
