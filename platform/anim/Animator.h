// Animator: the animation component of a character model. Its controller lists the named states
// of the base layer, each a motion of the 2D character figure (an idle bob, a singing mouth) with
// its cycle length. The animator plays one state at a time and cross-fades to another over a
// fixed time, starting the new state at its beginning; it advances on the game clock in Update,
// or by hand with Advance.
//
//   if (animator->HasController() && animator->HasState(0, "Singing"))
//     animator->CrossFadeInFixedTime("Singing", 0.1f);
//   animator->Rebind(); animator->Advance(0);   // a new model starts from its default pose
//
// Needs: platform/engine (Component, Device time).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace hummbox::anim {

enum class Motion {
  Still,  // holds the rest pose
  Idle,   // a slow bob, mouth closed
  Sing,   // a quick bob with the mouth opening and closing
  Cheer,  // a bounce with an open smile
};

struct AnimatorState {
  std::string name;
  Motion motion = Motion::Still;
  float cycleSeconds = 1;  // one bob (or mouth) cycle
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorState> states;  // the base layer; the first is the default state

  const AnimatorState* Find(const std::string& state) const;
};

// The figure's animated parameters, blended over a cross-fade.
struct Pose {
  float bob = 0;        // vertical offset of the body, in body heights
  float mouthOpen = 0;  // 0 closed .. 1 wide open
  float lean = 0;       // sideways tilt, -1 .. 1
};
Pose SampleMotion(Motion motion, float seconds, float cycleSeconds);

class Animator : public engine::Component {
 public:
  static constexpr int kBaseLayer = 0;

  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller) { SetController(std::move(controller)); }

  // Replaces the controller and starts its default state.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
  bool HasController() const { return controller_ != nullptr; }
  // Only the base layer exists; other layers have no states.
  bool HasState(int layer, const std::string& state) const;

  // Cross-fades from what plays now to `state` over `seconds` of game time, the new state starting
  // at `offsetSeconds`. An unknown state is ignored. Zero seconds switches at once.
  void CrossFadeInFixedTime(const std::string& state, float seconds, int layer = kBaseLayer, float offsetSeconds = 0);
  // Back to the default state at time 0, no cross-fade (after the model under it changed).
  void Rebind();
  void Advance(float seconds);

  const std::string& currentState() const { return current_.name; }
  float stateTime() const { return current_.time; }
  bool IsInTransition() const { return next_.has; }
  const std::string& nextState() const { return next_.name; }
  // 0 at the start of a cross-fade, 1 at its end; 0 when none runs.
  float transitionProgress() const { return next_.has && fade_ > 0 ? fadeTime_ / fade_ : 0; }
  Pose pose() const;

 protected:
  void Update() override;

 private:
  struct Playing {
    bool has = false;
    std::string name;
    Motion motion = Motion::Still;
    float cycle = 1;
    float time = 0;
  };
  Playing Make(const AnimatorState& s, float time) const;

  std::shared_ptr<const AnimatorController> controller_;
  Playing current_;
  Playing next_;
  float fade_ = 0;
  float fadeTime_ = 0;
};

}  // namespace hummbox::anim
