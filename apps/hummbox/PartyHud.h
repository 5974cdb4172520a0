// PartyHud: the local party's screen on the player's own device, until the game's own HUD and
// menus exist: the match state, round and timer, each player's likes and dislikes, and Like /
// Dislike buttons while this player may vote. Drawn over the characters.
//
// Needs: the match (controller and voting manager of the loaded "Game" scene), platform/ui.
#pragma once

#include <vector>

#include "match/ImitorVotingManager.h"
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace hummbox::app {

class PartyHud : public engine::Component {
 public:
  // Builds the HUD on a canvas kept across scene loads of `device`; `human`: a person plays on it.
  static PartyHud* Install(engine::Device& device, bool human);

 protected:
  void Update() override;

 private:
  ui::Label* title_ = nullptr;
  ui::Label* status_ = nullptr;
  ui::Label* timer_ = nullptr;
  std::vector<ui::Label*> rows_;
  ui::Button* like_ = nullptr;
  ui::Button* dislike_ = nullptr;
  bool human_ = false;
  engine::Handle<match::ImitorVotingManager> voting_;
};

// Votes for a bot: once it may vote, it waits a moment as a person would, then likes or dislikes.
class BotVoter : public engine::Component {
 public:
  static BotVoter* Install(engine::Device& device);

 protected:
  void Update() override;

 private:
  double decideAt_ = -1;
  engine::Handle<match::ImitorVotingManager> voting_;
};

}  // namespace hummbox::app
