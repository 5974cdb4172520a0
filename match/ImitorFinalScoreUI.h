// ImitorFinalScoreUI: the final board of a match. Built on each device from the voting round's
// replicated totals: the players ranked by likes minus dislikes (then likes, fewer dislikes,
// lower player index), one row each from the row template, places 1, 2, 3, 4 with no shared
// place, and the local player's score credited to the profile's coins.
//
// The credit is made once per match on a device, however often the board is rebuilt (the game
// screen rebuilds it on every refresh of the final state); ArmScoreCredit, called as a new match
// runs, allows the next one.
//
// Needs: match/ImitorVotingManager (totals), match/ImitorPlayer, match/ImitorFinalScorePlayerRow,
// profile/PlayerDataManager.
#pragma once

#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scene.h"

namespace hummbox::match {

class ImitorFinalScorePlayerRow;
class ImitorPlayer;
class ImitorVotingManager;

class ImitorFinalScoreUI : public engine::Component {
 public:
  static constexpr std::string_view kLogTag = "[ImitorFinalScoreUI] ";

  // Designer-set: the row template (it carries an ImitorFinalScorePlayerRow; unset while it has
  // no build) and the layout container the rows go in.
  engine::Prefab rowPrefab;
  engine::Handle<engine::GameObject> rowsParent;

  // Rebuilds the board from `players` (the match controller's, sorted by player index).
  void Refresh(const ImitorVotingManager* votingManager, const std::vector<ImitorPlayer*>& players);
  void ClearRows();
  void ArmScoreCredit() { scoreCredited_ = false; }
  bool scoreCredited() const { return scoreCredited_; }
  // The rows of the last build, in board order (rows already gone are skipped).
  std::vector<ImitorFinalScorePlayerRow*> rows() const;

 private:
  std::vector<engine::Handle<engine::GameObject>> spawnedRows;
  bool scoreCredited_ = false;
};

}  // namespace hummbox::match
