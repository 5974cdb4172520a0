/*
 * Keeps running tweens as shared states in a per-device service and steps them from one frame
 * hook. The factories fill in a state, Start stamps it and puts it in the list, and the returned
 * Tween holds only a weak reference, so the list decides how long a state lives. Progress is
 * worked out from elapsed time at each step rather than added up, so uneven frames cause no drift.
 * Ending a tween sets its done flag; StepAll later drops the state from the list.
 */
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "platform/engine/Log.h"

namespace hummbox::tween {

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float pi = std::numbers::pi_v<float>;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InOutSine:
      return -(std::cos(pi * t) - 1) / 2;
    case Ease::OutSine:
      return std::sin(pi * t / 2);
    case Ease::Default:
      break;
  }
  // The default curve: t = 0.5 gives 1 - 0.5 * 0.5 = 0.75, so half the time covers three quarters
  // of the way.
  return 1 - (1 - t) * (1 - t);
}

struct TweenState {
  enum class Kind { Scale, Value, Delay } kind = Kind::Value;
  engine::Handle<engine::GameObject> target;
  engine::Handle<engine::Object> link;
  // These flags tell a tween that never had a target or link from one whose object has been
  // destroyed, since the handle tests false in both cases.
  bool hasTarget = false;
  bool hasLink = false;
  engine::Vec3 scaleFrom, scaleTo;
  float from = 0, to = 0;
  std::function<void(float)> onStep;
  std::function<void()> onComplete;
  float duration = 0;
  float delay = 0;
  Ease ease = Ease::Default;
  int cycles = 1;
  LoopType loopType = LoopType::Restart;
  bool realtime = false;
  // Both clocks are stamped at the start, so SetUpdate can change the clock afterwards and Elapsed
  // still has the matching start time.
  double startGame = 0, startReal = 0;
  bool begun = false;
  bool done = false;

  bool TargetGone() const { return (hasTarget && !target) || (hasLink && !link); }
  // Negative while the delay runs, which StepAll takes as not yet begun: started at 10 with a
  // delay of 2, the result at 11.5 is -0.5.
  double Elapsed(const engine::Time& time) const {
    return realtime ? time.unscaledTime() - startReal - delay : time.time() - startGame - delay;
  }
  // Reads the start scale only once, so later cycles begin from the same scale and not from where
  // the last one ended.
  void Begin() {
    if (begun) return;
    begun = true;
    if (kind == Kind::Scale && target) scaleFrom = target->transform().localScale();
  }
  // Puts the property at eased progress p (0 = start value, 1 = end value).
  void Apply(float p) {
    if (kind == Kind::Scale) {
      if (auto* g = target.Get()) g->transform().SetLocalScale(scaleFrom + (scaleTo - scaleFrom) * p);
    } else if (kind == Kind::Value) {
      if (onStep) onStep(from + (to - from) * p);
    }
  }
  // Progress at the end of the last cycle: a yoyo with an even count ends where it began.
  float FinalProgress() const {
    if (kind == Kind::Delay) return 1;
    bool backwards = loopType == LoopType::Yoyo && cycles % 2 == 0;
    return Evaluate(ease, backwards ? 0.0f : 1.0f);
  }
  // Begin is needed here because Complete may come during the delay, before the start scale was
  // read, and an even yoyo ends on that scale. The done flag is set before onComplete, so a
  // Complete call inside the callback returns at once instead of running it again.
  void Finish() {
    Begin();
    Apply(FinalProgress());
    done = true;
    if (onComplete) onComplete();
  }
};

namespace {
// An exception from a callback ends only its own tween and is logged. Let through, it would leave
// StepAll before the remaining tweens were stepped and the finished ones erased.
template <class F>
void Guard(TweenState& s, F&& f) {
  try {
    f();
  } catch (...) {
    s.done = true;
    engine::LogException(std::current_exception());
  }
}
}  // namespace

bool Tween::IsActive() const {
  auto s = state_.lock();
  // A finished state can still be locked until StepAll erases it, so the flag is tested too.
  return s && !s->done;
}

void Tween::Stop() {
  if (auto s = state_.lock()) s->done = true;
}

void Tween::Complete() {
  auto s = state_.lock();
  if (!s || s->done) return;
  // An endless tween has no last cycle to jump to, and once the object is gone the callbacks must
  // not run, as they may use it.
  if (s->cycles == kInfinite || s->TargetGone()) {
    s->done = true;
    return;
  }
  Guard(*s, [&] { s->Finish(); });
}

Tween& Tween::SetEase(Ease ease) {
  if (auto s = state_.lock()) s->ease = ease;
  return *this;
}

Tween& Tween::SetLoops(int cycles, LoopType type) {
  if (auto s = state_.lock()) {
    s->cycles = cycles == kInfinite ? kInfinite : std::max(1, cycles);
    s->loopType = type;
  }
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (auto s = state_.lock()) s->delay = std::max(0.0f, seconds);
  return *this;
}

Tween& Tween::SetUpdate(bool realtime) {
  if (auto s = state_.lock()) s->realtime = realtime;
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
  if (auto s = state_.lock()) s->onComplete = std::move(fn);
  return *this;
}

Tween& Tween::SetLink(const engine::Object& object) {
  if (auto s = state_.lock()) {
    s->link = engine::Handle<engine::Object>(const_cast<engine::Object*>(&object));
    s->hasLink = true;
  }
  return *this;
}

float Tween::ElapsedFraction() const {
  auto s = state_.lock();
  if (!s) return 1;
  if (s->cycles == kInfinite) return 0;
  const engine::Device* d = engine::Device::CurrentOrNull();
  if (!d) return 0;
  // Covers all cycles but not the delay: 4 cycles of 0.5 s make 2 s, so 1 s after the delay reads
  // 0.5.
  double total = double(s->duration) * s->cycles;
  if (total <= 0) return s->done ? 1 : 0;
  return static_cast<float>(std::clamp(s->Elapsed(d->time()) / total, 0.0, 1.0));
}

Tweens::Tweens(engine::Device& device) : device_(device) {
  hook_ = device_.AddFrameHook(engine::FramePhase::PreDraw, [this] { StepAll(); });
}

Tweens::~Tweens() {
  // The hook's callback captures this, so it must not outlive the service.
  device_.RemoveFrameHook(hook_);
}

Tweens& Tweens::Of(engine::Device& device) {
  if (auto* t = device.FindService<Tweens>()) return *t;
  return device.AddService<Tweens>(device);
}

Tween Tweens::Start(std::shared_ptr<TweenState> s) {
  s->startGame = device_.time().time();
  s->startReal = device_.time().unscaledTime();
  // A negative duration becomes 0. Such a tween finishes in a later StepAll, not here, so setters
  // chained on the returned handle still take effect.
  s->duration = std::max(0.0f, s->duration);
  tweens_.push_back(s);
  return Tween(s);
}

Tween Tweens::ScaleTo(engine::GameObject& target, engine::Vec3 to, float duration) {
  auto s = std::make_shared<TweenState>();
  s->kind = TweenState::Kind::Scale;
  s->target = engine::Handle<engine::GameObject>(&target);
  s->hasTarget = true;
  s->scaleTo = to;
  s->duration = duration;
  return Start(std::move(s));
}

Tween Tweens::To(float from, float to, float duration, std::function<void(float)> onStep) {
  auto s = std::make_shared<TweenState>();
  s->kind = TweenState::Kind::Value;
  s->from = from;
  s->to = to;
  s->onStep = std::move(onStep);
  s->duration = duration;
  return Start(std::move(s));
}

Tween Tweens::DelayedCall(float seconds, std::function<void()> onComplete) {
  auto s = std::make_shared<TweenState>();
  s->kind = TweenState::Kind::Delay;
  s->duration = seconds;
  s->onComplete = std::move(onComplete);
  return Start(std::move(s));
}

// Matching tweens are only marked, and stay in the list until the next StepAll. One that both
// targets and is linked to the object counts once.
int Tweens::StopAll(const engine::Object& target) {
  int stopped = 0;
  for (auto& s : tweens_) {
    if (s->done) continue;
    bool match = (s->hasTarget && s->target.Get() == &target) || (s->hasLink && s->link.Get() == &target);
    if (match) {
      s->done = true;
      ++stopped;
    }
  }
  return stopped;
}

std::size_t Tweens::ActiveCount() const {
  return static_cast<std::size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](auto& s) { return !s->done; }));
}

void Tweens::StepAll() {
  auto snapshot = tweens_;  // callbacks may start or stop tweens
  const engine::Time& time = device_.time();
  // A tween started by a callback is in tweens_ but not in the snapshot, so its first step comes
  // with the next StepAll; one stopped by a callback is caught by the done test.
  for (auto& s : snapshot) {
    if (s->done) continue;
    if (s->TargetGone()) {
      s->done = true;
      continue;
    }
    double e = s->Elapsed(time);
    if (e < 0) continue;
    Guard(*s, [&] {
      s->Begin();
      double d = s->duration;
      bool endless = s->cycles == kInfinite;
      if (d <= 0) {
        if (endless) {
          s->done = true;  // an endless tween of no length has nothing to show
        } else {
          s->Finish();
        }
        return;
      }
      // The end needs its own branch: at exactly e = d * cycles the formula below would give local
      // = 0, the start of a cycle that does not exist.
      if (!endless && e >= d * s->cycles) {
        s->Finish();
        return;
      }
      if (s->kind == TweenState::Kind::Delay) return;
      // k is the number of whole cycles passed and local the share of the current one. With d =
      // 0.5 and e = 0.8, k is 1 and local 0.6; a yoyo is on its way back then, so it becomes 0.4.
      double k = std::floor(e / d);
      float local = static_cast<float>((e - k * d) / d);
      if (s->loopType == LoopType::Yoyo && std::fmod(k, 2.0) == 1.0) local = 1 - local;
      s->Apply(Evaluate(s->ease, local));
    });
  }
  std::erase_if(tweens_, [](const std::shared_ptr<TweenState>& s) { return s->done; });
}

Tween ScaleTo(engine::GameObject& target, engine::Vec3 to, float duration) {
  return Tweens::Of(engine::Device::Current()).ScaleTo(target, to, duration);
}
Tween To(float from, float to, float duration, std::function<void(float)> onStep) {
  return Tweens::Of(engine::Device::Current()).To(from, to, duration, std::move(onStep));
}
Tween DelayedCall(float seconds, std::function<void()> onComplete) {
  return Tweens::Of(engine::Device::Current()).DelayedCall(seconds, std::move(onComplete));
}

}  // namespace hummbox::tween
