/*
 * Fills one row of the final board from totals handed to it, and separately adds a score to the
 * local profile's coins. Setup writes the texts and ends in SetPlaceBadge, which first hides every
 * badge, so a row can be filled again without an old place showing. SaveScore is static and
 * touches no row; its caller passes the amount and decides when to credit.
 */
#include "match/ImitorFinalScorePlayerRow.h"

#include <algorithm>
#include <limits>
#include <string>

#include "match/ImitorPlayer.h"
#include "platform/engine/Device.h"
#include "platform/engine/Exceptions.h"
#include "platform/engine/Text.h"
#include "profile/PlayerDataManager.h"

namespace hummbox::match {

namespace {

// An unset or destroyed label is skipped, so a row template may leave out parts it does not need.
void SetLabel(const engine::Handle<ui::Label>& label, const std::string& text) {
  if (ui::Label* l = label.Get()) l->SetText(text);
}

void Show(const engine::Handle<engine::GameObject>& badge, bool on) {
  if (engine::GameObject* g = badge.Get()) g->SetActive(on);
}

}  // namespace

// The subtraction runs in 64 bits because two 32-bit totals can differ by more than 32 bits hold.
// 3 likes and 5 dislikes give -2, which clamps to 0.
std::int32_t ImitorFinalScorePlayerRow::ScoreOf(std::int32_t likes, std::int32_t dislikes) {
  std::int64_t difference = static_cast<std::int64_t>(likes) - dislikes;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(difference, 0, std::numeric_limits<std::int32_t>::max()));
}

void ImitorFinalScorePlayerRow::Setup(const ImitorPlayer* player, std::int32_t likes, std::int32_t dislikes,
                                      std::int32_t place) {
  if (!player) return;
  std::string name = player->PlayerName();
  // Player indices start at 0 and shown numbers at 1, so a nameless player with index 0 appears as
  // "Player 1".
  if (engine::text::IsBlank(name)) name = engine::text::Format("Player {0}", player->PlayerIndex() + 1);
  SetLabel(playerNameText, name);
  SetLabel(likesText, std::to_string(likes));
  SetLabel(dislikesText, std::to_string(dislikes));
  SetLabel(scoreText, std::to_string(ScoreOf(likes, dislikes)));
  SetPlaceBadge(place);
}

void ImitorFinalScorePlayerRow::SetPlaceBadge(std::int32_t place) {
  HideAllPlaceBadges();
  switch (place) {
    case 1:
      // The winner badge goes with the first place badge: when that one is unset, neither is
      // shown.
      if (firstPlaceBadge) {
        Show(firstPlaceBadge, true);
        Show(m_WinnerBadge, true);
      }
      break;
    case 2:
      Show(secondPlaceBadge, true);
      break;
    case 3:
      Show(thirdPlaceBadge, true);
      break;
    case 4:
      Show(fourthPlaceBadge, true);
      break;
    // Places outside 1 to 4 keep all badges hidden.
    default:
      break;
  }
}

void ImitorFinalScorePlayerRow::HideAllPlaceBadges() {
  for (const auto* badge : {&m_WinnerBadge, &firstPlaceBadge, &secondPlaceBadge, &thirdPlaceBadge, &fourthPlaceBadge})
    Show(*badge, false);
}

bool ImitorFinalScorePlayerRow::SaveScore(engine::Device& device, std::int32_t score) {
  profile::PlayerDataManager* profile = profile::PlayerDataManager::Instance();
  if (!profile) {
    device.log().Warning("PlayerDataManager instance is null. Cannot save score.");
    return false;
  }
  // Only InvalidOperationException becomes a false result, which lets the caller try again later;
  // any other exception passes through. A negative score adds 0, so a credit never lowers the
  // balance.
  try {
    // Added in 64 bits; the profile keeps the balance within 0..2147483647.
    profile->SetPlayerCoins(std::int64_t{profile->PlayerCoins()} + std::max(0, score));
  } catch (const engine::InvalidOperationException& e) {
    device.log().Warning(std::string("Cannot save score: ") + e.what());
    return false;
  }
  return true;
}

}  // namespace hummbox::match
