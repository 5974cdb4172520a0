/*
 * Turns the voting totals into a sorted list of entries and builds one row object per entry, in
 * rank order. Refresh clears the previous rows first and keeps a handle to each new one in
 * spawnedRows, which ClearRows and rows() work from. The credit flag lies outside the rows, so
 * clearing or rebuilding them does not reset it.
 */
#include "match/ImitorFinalScoreUI.h"

#include <algorithm>
#include <cstdint>

#include "match/ImitorFinalScorePlayerRow.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorVotingManager.h"
#include "platform/engine/Device.h"

namespace hummbox::match {

namespace {

// A snapshot of one player's totals, read once before sorting so that the ranking and the row's
// texts use the same numbers. The difference is not clamped as the shown score is: -1 ranks above
// -4 although both rows show 0.
struct Entry {
  ImitorPlayer* player;
  std::int32_t index, likes, dislikes;
  std::int64_t difference() const { return static_cast<std::int64_t>(likes) - dislikes; }
};

// 5 likes with 2 dislikes beats 4 with 1: both differ by 3, and more likes wins. The player index
// comes last because std::sort does not keep the order of equal entries; with distinct indices the
// result is the same on every device.
bool Ranks(const Entry& a, const Entry& b) {
  if (a.difference() != b.difference()) return a.difference() > b.difference();
  if (a.likes != b.likes) return a.likes > b.likes;
  if (a.dislikes != b.dislikes) return a.dislikes < b.dislikes;
  return a.index < b.index;
}

}  // namespace

void ImitorFinalScoreUI::Refresh(const ImitorVotingManager* votingManager, const std::vector<ImitorPlayer*>& players) {
  engine::Log& log = device().log();
  std::string tag(kLogTag);
  if (!votingManager) return log.Error(tag + "Voting Manager is null.");
  if (players.empty()) return log.Warning(tag + "No players found.");
  if (!rowPrefab.build) return log.Error(tag + "Row Prefab is not assigned.");
  if (!rowsParent) return log.Error(tag + "Rows Parent is not assigned.");
  // Cleared only after the checks above, so a call with a missing input leaves the old board
  // standing. A list without a valid player, found below, leaves it empty.
  ClearRows();

  std::vector<Entry> entries;
  for (ImitorPlayer* p : players)
    if (p && p->PlayerIndex() >= 0)
      entries.push_back({p, p->PlayerIndex(), votingManager->GetTotalLikes(p->PlayerIndex()),
                         votingManager->GetTotalDislikes(p->PlayerIndex())});
  if (entries.empty()) return log.Warning(tag + "No valid players found.");
  std::sort(entries.begin(), entries.end(), Ranks);

  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    engine::GameObject* rowObject = device().Instantiate(rowPrefab, rowsParent.Get());
    // Remembered before the component is looked up, so that ClearRows also removes an object that
    // carries no row component.
    spawnedRows.emplace_back(rowObject);
    auto* row = rowObject->GetComponent<ImitorFinalScorePlayerRow>();
    if (!row) continue;
    row->Setup(e.player, e.likes, e.dislikes, static_cast<std::int32_t>(i) + 1);
    // The flag takes SaveScore's result, so a failed credit is tried again at the next Refresh,
    // while a successful one blocks further credits until ArmScoreCredit.
    if (e.player->IsLocal() && !scoreCredited_)
      scoreCredited_ =
          ImitorFinalScorePlayerRow::SaveScore(device(), ImitorFinalScorePlayerRow::ScoreOf(e.likes, e.dislikes));
  }
}

void ImitorFinalScoreUI::ClearRows() {
  for (auto& row : spawnedRows) {
    engine::GameObject* g = row.Get();
    // A row may have gone with its parent or already be on its way out; neither is destroyed
    // again.
    if (!g || g->isDestroying()) continue;
    g->SetActive(false);  // out of the layout at once; the object goes at the end of the frame
    device().Destroy(g);
  }
  spawnedRows.clear();
}

std::vector<ImitorFinalScorePlayerRow*> ImitorFinalScoreUI::rows() const {
  std::vector<ImitorFinalScorePlayerRow*> out;
  for (const auto& row : spawnedRows)
    if (engine::GameObject* g = row.Get(); g && !g->isDestroying())
      if (auto* r = g->GetComponent<ImitorFinalScorePlayerRow>()) out.push_back(r);
  return out;
}

}  // namespace hummbox::match
