/*
 * After each frame this asks which screen, if any, is at a good moment for a picture, and shoots
 * each one once. Due reads the match on device 0 and returns a shot's name or an empty string,
 * AfterFrame drops names already taken, and Shoot writes the file. Time in a state counts from the
 * first call that sees it, so the calls must come regularly.
 */
#include "apps/hummbox/ScreenTour.h"

#include <system_error>

#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorUIManager.h"
#include "platform/ui/Screen.h"

namespace hummbox::app {

namespace {

// These must be exactly the names Due can return: done() compares only the counts, so a name that
// is never returned would keep the tour from finishing.
const char* const kShots[] = {"lobby",     "round_start", "listen",      "countdown",
                              "recording", "voting",      "round_score", "final"};

}  // namespace

ScreenTour::ScreenTour(scenes::LocalParty& party, std::filesystem::path folder)
    : party_(party), folder_(std::move(folder)) {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
}

bool ScreenTour::done() const {
  return taken_.size() == std::size(kShots);
}

std::string ScreenTour::Due(bool matchStarting) {
  using S = match::ImitorGameState;
  match::ImitorGameManager* gm = party_.controller(0);
  if (!gm) return "";
  engine::Device& me = party_.dev(0);
  double now = me.time().time();
  int state = static_cast<int>(gm->CurrentState());
  // A state first seen at 12.0 starts with inState at 0, so "listen" is due once the clock has
  // passed 13.0.
  if (state != lastState_) {
    lastState_ = state;
    stateSince_ = now;
  }
  double inState = now - stateSince_;
  match::ImitorRecordingManager* rm = party_.recorder(0);
  match::ImitorVotingManager* vm = party_.voting(0);
  switch (gm->CurrentState()) {
    case S::Lobby:
      return matchStarting ? "lobby" : "";
    case S::RoundStart:
      return inState > 0.8 ? "round_start" : "";
    case S::PlaySound:
      return inState > 1.0 ? "listen" : "";
    case S::Recording:
      if (!rm) return "";
      if (rm->CurrentState() == match::ImitorRecordingState::Countdown &&
          match::ImitorUIManager::CountdownDigit(rm->CountdownRemaining(), rm->CountdownDuration()) == 2)
        return "countdown";
      // The duration is tested first because it is the divisor on the next line. For a 5 second
      // take the shot is due after 3 seconds.
      if (rm->CurrentState() == match::ImitorRecordingState::Recording && rm->RecordingDuration() > 0 &&
          rm->RecordingElapsed() / rm->RecordingDuration() > 0.6f)
        return "recording";
      return "";
    case S::Voting: {
      match::ImitorPlayer* local = party_.localPlayer(0);
      bool othersTake =
          vm && local && vm->CurrentRecordingIndex() >= 0 && vm->CurrentRecordingIndex() != local->PlayerIndex();
      // At least 0.3 seconds of voting must have run: with a votingDuration of 10, the remaining
      // time has to be below 9.7.
      return othersTake && vm->CurrentState() == match::ImitorVotingState::Voting && vm->CanLocalPlayerVote() &&
                     vm->RemainingTime() < vm->votingDuration - 0.3f
                 ? "voting"
                 : "";
    }
    case S::RoundScore:
      return inState > 0.8 ? "round_score" : "";
    case S::FinalScore:
      return inState > 1.0 ? "final" : "";
    default:
      return "";
  }
}

void ScreenTour::AfterFrame(bool matchStarting) {
  std::string name = Due(matchStarting);
  // Due repeats a name for as long as its moment lasts; taken_ limits that to one shot.
  if (!name.empty() && !taken_.count(name)) Shoot(name);
}

void ScreenTour::Shoot(const std::string& name) {
  // Marked before the write, so a failed shot is not tried again on every frame and done() can
  // still be reached; ok_ then stays false.
  taken_.insert(name);
  engine::Device& me = party_.dev(0);
  engine::DeviceScope scope(me);
  std::filesystem::path file = folder_ / (name + ".png");
  if (ui::Screen::Of(me).SaveScreenshot(file))
    me.log().Info("[Hummbox] Wrote " + file.string());
  else
    ok_ = false;
  // The lobby's invite too: its picture lands in the device's "Shared" folder.
  if (auto* hud = name == "lobby" ? me.FindObjectOfType<match::ImitorUIManager>() : nullptr)
    if (multiplayer::ShareManager* share = hud->shareManager.Get()) share->ShareButton();
}

}  // namespace hummbox::app
