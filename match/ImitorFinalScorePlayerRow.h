// ImitorFinalScorePlayerRow: one row of the final board — the player's name, likes, dislikes
// and score, and the badge of the place. Every label and badge is optional designer data of the
// row template. SaveScore credits a score to the local profile's coins.
//
// Needs: platform/ui (Label), match/ImitorPlayer, profile/PlayerDataManager.
#pragma once

#include <cstdint>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/ui/Label.h"

namespace hummbox::match {

class ImitorPlayer;

class ImitorFinalScorePlayerRow : public engine::Component {
 public:
  // Designer-set, each optional.
  engine::Handle<ui::Label> playerNameText;
  engine::Handle<ui::Label> likesText;
  engine::Handle<ui::Label> dislikesText;
  engine::Handle<ui::Label> scoreText;
  engine::Handle<engine::GameObject> m_WinnerBadge;
  engine::Handle<engine::GameObject> firstPlaceBadge;
  engine::Handle<engine::GameObject> secondPlaceBadge;
  engine::Handle<engine::GameObject> thirdPlaceBadge;
  engine::Handle<engine::GameObject> fourthPlaceBadge;

  // Score shown for match totals: max(0, likes - dislikes).
  static std::int32_t ScoreOf(std::int32_t likes, std::int32_t dislikes);

  // Fills the row; nothing for a missing player. Crediting is the board's decision (once a match).
  void Setup(const ImitorPlayer* player, std::int32_t likes, std::int32_t dislikes, std::int32_t place);
  void SetPlaceBadge(std::int32_t place);
  void HideAllPlaceBadges();
  // Adds `score` to the local profile's coins, saturating at the largest balance. False (with a
  // warning) when there is no profile or it cannot take the change yet.
  static bool SaveScore(engine::Device& device, std::int32_t score);
};

}  // namespace hummbox::match
