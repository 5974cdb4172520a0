// ScreenTour: writes a PNG of each screen of a match as it first appears on the player's
// device — lobby, round start, listen, countdown, recording with the live waveform, voting on
// another player's take, round score and the final board — for looking at the game as a player
// would. Each shot waits for a moment that shows its screen well (mid-countdown, a take half
// recorded, the vote buttons open). After the lobby's shot it shares the room's invite, whose
// picture the share sheet puts in the device's "Shared" folder.
//
// Needs: scenes/LocalParty (the player's device), match, platform/ui (Screen).
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "scenes/LocalParty.h"

namespace hummbox::app {

class ScreenTour {
 public:
  ScreenTour(scenes::LocalParty& party, std::filesystem::path folder);

  // Called after each frame; `matchStarting`: the lobby is about to give way to the match.
  void AfterFrame(bool matchStarting);
  bool done() const;
  // False once a shot could not be written.
  bool ok() const { return ok_; }

 private:
  void Shoot(const std::string& name);
  std::string Due(bool matchStarting);

  scenes::LocalParty& party_;
  std::filesystem::path folder_;
  std::set<std::string> taken_;
  double stateSince_ = 0;
  int lastState_ = -1;
  bool ok_ = true;
};

}  // namespace hummbox::app
