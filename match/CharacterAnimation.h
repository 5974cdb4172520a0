// CharacterAnimation: what a player object asks of the animation component of its character
// model — whether it has a controller, whether its base layer has a state of a given name, and a
// cross-fade to that state over fixed (game) seconds from the state's beginning. The character
// templates put one implementation on their model; the player finds it among the model's
// children, inactive ones included.
#pragma once

#include <string>

#include "platform/engine/Component.h"

namespace hummbox::match {

class CharacterAnimation : public engine::Component {
 public:
  virtual bool HasController() const = 0;
  virtual bool HasState(const std::string& state) const = 0;
  virtual void CrossFadeInFixedTime(const std::string& state, float seconds) = 0;
};

}  // namespace hummbox::match
