/*
 * Two components that poll the match on every frame: PartyHud writes its state into labels and
 * turns clicks into votes, while BotVoter votes by itself after a random delay. Both reach the
 * voting manager through Voting, which finds it on demand and keeps it in a handle. Both vote only
 * while the manager says that the local player may.
 */
#include "apps/hummbox/PartyHud.h"

#include <algorithm>
#include <string>

#include "match/ImitorGameManager.h"
#include "match/ImitorGameState.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorVotingManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/Text.h"
#include "platform/overlays/OverlayWidgets.h"
#include "platform/ui/RectTransform.h"

namespace hummbox::app {

using engine::text::Format;

namespace {

const char* StateText(match::ImitorGameState s) {
  using S = match::ImitorGameState;
  switch (s) {
    case S::Lobby: return "Waiting for the match to start";
    case S::RoundStart: return "Get ready!";
    case S::PlaySound: return "Listen...";
    case S::Recording: return "Your turn: imitate it!";
    case S::Voting: return "Vote on every take";
    case S::RoundScore: return "Round scores";
    case S::FinalScore: return "Final scores";
    case S::HostMenu: return "";
  }
  // Reached only by a value outside the cases above. Leaving out a default label lets compilers
  // warn when a new state has no text.
  return "";
}

// The voting manager of the loaded "Game" scene, looked up again only after a scene change.
match::ImitorVotingManager* Voting(engine::Device& d, engine::Handle<match::ImitorVotingManager>& cache) {
  // While nothing has been found the handle stays empty and the next call searches again, so
  // callers must expect null.
  if (!cache) cache = d.FindObjectOfType<match::ImitorVotingManager>();
  return cache.Get();
}

}  // namespace

// All labels and buttons have to be created here, because Update uses them without null checks.
PartyHud* PartyHud::Install(engine::Device& device, bool human) {
  engine::GameObject* canvas = overlays::MakeOverlayCanvas(device, "PartyHud", 10);
  auto* hud = canvas->AddComponent<PartyHud>();
  hud->human_ = human;
  ui::Color ink{0.94f, 0.94f, 0.98f, 1};
  hud->title_ = overlays::Text(canvas, "Title", "Hummbox", 84, {1, 0.86f, 0.3f, 1}, true);
  ui::RectTransform::Of(hud->title_->gameObject()).Place({0.5f, 1}, {0, -110}, {1000, 120});
  hud->status_ = overlays::Text(canvas, "Status", "", 52, ink);
  ui::RectTransform::Of(hud->status_->gameObject()).Place({0.5f, 1}, {0, -230}, {1000, 80});
  hud->timer_ = overlays::Text(canvas, "Timer", "", 44, {0.7f, 0.8f, 1, 1});
  ui::RectTransform::Of(hud->timer_->gameObject()).Place({0.5f, 1}, {0, -310}, {1000, 70});
  // The rows sit at 560, 490, 420 and 350, which keeps the last one above the vote buttons at 140.
  for (int i = 0; i < 4; ++i) {
    ui::Label* row = overlays::Text(canvas, "Score" + std::to_string(i + 1), "", 44, ink);
    ui::RectTransform::Of(row->gameObject()).Place({0.5f, 0}, {0, 560.0f - 70.0f * i}, {1000, 64});
    hud->rows_.push_back(row);
  }
  // A click looks up the manager and the right to vote again, since either may have changed after
  // Update last showed the buttons. Each button's handler holds its own copy of this lambda, as
  // the local one is gone by the time of a click.
  auto vote = [&device, hud](bool liked) {
    engine::DeviceScope scope(device);
    if (auto* vm = Voting(device, hud->voting_); vm && vm->CanLocalPlayerVote()) vm->SubmitVote(liked);
  };
  hud->like_ = overlays::TextButton(canvas, "Like", "Like", {0.2f, 0.62f, 0.4f, 1}, ink, [vote] { vote(true); });
  ui::RectTransform::Of(hud->like_->gameObject()).Place({0.5f, 0}, {-230, 140}, {400, 130});
  hud->dislike_ =
      overlays::TextButton(canvas, "Dislike", "Dislike", {0.75f, 0.25f, 0.3f, 1}, ink, [vote] { vote(false); });
  ui::RectTransform::Of(hud->dislike_->gameObject()).Place({0.5f, 0}, {230, 140}, {400, 130});
  return hud;
}

void PartyHud::Update() {
  engine::Device& d = device();
  auto* gm = match::ImitorGameManager::Instance();
  auto* vm = Voting(d, voting_);
  // On a device without a person human_ is false, so the buttons stay hidden even while its player
  // may vote.
  bool canVote = human_ && vm && vm->CanLocalPlayerVote();
  like_->gameObject().SetActive(canVote);
  dislike_->gameObject().SetActive(canVote);
  // Until the controller has spawned, the old texts are cleared and the return keeps the code
  // below from using it.
  if (!gm || !gm->IsSpawned()) {
    status_->SetText("Joining the party...");
    timer_->SetText("");
    for (auto* row : rows_) row->SetText("");
    return;
  }
  auto state = gm->CurrentState();
  std::string status = StateText(state);
  if (state == match::ImitorGameState::Voting && vm) {
    // Indices start at 0, so performer 0 is shown as Player 1. A negative index keeps the general
    // voting text.
    std::int32_t performer = vm->CurrentRecordingIndex();
    if (performer >= 0) status = Format("Take of Player {0}", performer + 1);
  }
  status_->SetText(status);
  std::string timer;
  // A round counter still at 0 is shown as round 1.
  if (gm->GameStarted() || state == match::ImitorGameState::FinalScore)
    timer = Format("Round {0} of {1}", std::max(gm->CurrentRound(), 1), gm->totalRounds);
  // Voting has its own clock in the voting manager; the other states use the controller's. At zero
  // or below, the seconds are left out.
  float left = state == match::ImitorGameState::Voting && vm ? vm->RemainingTime() : gm->RemainingStateTime();
  if (left > 0) timer += Format("   {0:0.0} s", left);
  timer_->SetText(timer);

  std::vector<match::ImitorPlayer*> players = gm->GetPlayers();
  // Sorting by index keeps each player on the same row whatever order GetPlayers returns.
  std::sort(players.begin(), players.end(),
            [](auto* a, auto* b) { return a->PlayerIndex() < b->PlayerIndex(); });
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    // A party of two fills the first two rows and blanks the rest. Without a voting manager there
    // are no totals, so all rows are blank.
    if (i >= players.size() || !vm) {
      rows_[i]->SetText("");
      continue;
    }
    std::int32_t index = players[i]->PlayerIndex();
    rows_[i]->SetText(Format("{0}: {1} likes, {2} dislikes", players[i]->PlayerName(),
                             vm->GetTotalLikes(index), vm->GetTotalDislikes(index)));
  }
}

BotVoter* BotVoter::Install(engine::Device& device) {
  engine::GameObject* g = device.CreateObject("BotVoter");
  device.DontDestroyOnLoad(g);
  return g->AddComponent<BotVoter>();
}

// A negative decideAt_ means that no vote is pending. The first frame on which voting is open sets
// a deadline 0.4 to 2.5 seconds ahead: at time 10 with a draw of 1.5, the vote goes out on the
// first frame at or after 11.5. Voting or losing the right to vote clears the deadline, so the
// next take gets a new delay.
void BotVoter::Update() {
  engine::Device& d = device();
  auto* vm = Voting(d, voting_);
  if (!vm || !vm->CanLocalPlayerVote()) {
    decideAt_ = -1;
    return;
  }
  if (decideAt_ < 0) decideAt_ = d.time().time() + d.random().Range(0.4f, 2.5f);
  if (d.time().time() < decideAt_) return;
  vm->SubmitVote(d.random().Value() < 0.75f);
  decideAt_ = -1;
}

}  // namespace hummbox::app
