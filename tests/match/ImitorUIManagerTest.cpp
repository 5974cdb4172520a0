// The game HUD in a running party: its texts and widgets by state on the host and a client, the
// countdown digit, the vote buttons clicked through the real pointer path, the exit dialog and
// the final panel's restart delay.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "match/ImitorFinalScoreUI.h"
#include "match/ImitorRecordingManager.h"
#include "match/ImitorUIManager.h"
#include "platform/ui/UiDriver.h"
#include "tests/support/GameParty.h"

namespace hummbox::match::test {
namespace {

using testing::GameParty;

// Device index `i` 0 is the host in these tests; higher indices are clients.
std::string Text(GameParty& p, std::size_t i, const char* name) {
  return ui::UiDriver(p.dev(i)).Text(name);
}
bool Visible(GameParty& p, std::size_t i, const char* name) {
  return ui::UiDriver(p.dev(i)).IsVisible(name);
}

// The host moves the match to `state`; every device's HUD follows within a few frames.
void HostState(GameParty& p, ImitorGameState state) {
  p.On(0, [&] { p.controller(0)->ChangeStateServer(state); });
  // Callers read the HUD as soon as this returns, so the frames that carry the state to the
  // clients have to pass here.
  p.Frames(4);
}

// With a duration of 2.4 each digit lasts 0.8, and an exact boundary already belongs to the lower
// digit: 1.61 reads 3, 1.6 reads 2, 0.8 reads 1. Remaining time outside the range is held at the
// ends (9.0 gives 3, -1.0 gives 1), and a zero or negative duration gives 0, the empty label.
TEST(ImitorUIManager, CountdownReadsThreeTwoOneInEqualThirdsOfAnyLength) {
  struct Case {
    float remaining, duration;
    int digit;  // 0: empty label
  };
  const Case cases[] = {
      {2.4f, 2.4f, 3}, {1.61f, 2.4f, 3}, {1.6f, 2.4f, 2}, {0.81f, 2.4f, 2}, {0.8f, 2.4f, 1},
      {0.0f, 2.4f, 1}, {-1.0f, 2.4f, 1}, {9.0f, 2.4f, 3}, {0.5f, 0.0f, 0},  {0.5f, -1.0f, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImitorUIManager::CountdownDigit(c.remaining, c.duration), c.digit) << c.remaining << " of " << c.duration;
}

TEST(ImitorUIManager, LobbyShowsHostControlsOnlyOnTheHostAndTheRoomFillsUp) {
  GameParty p(3);
  ASSERT_TRUE(p.StartWithPlayers());
  p.Frames(3);
  for (std::size_t i = 0; i < 3; ++i) {
    bool host = i == 0;
    EXPECT_TRUE(Visible(p, i, "LobbyUI")) << i;
    EXPECT_FALSE(Visible(p, i, "GameUI")) << i;
    // Comparing with `host` checks both sides in one line: the control must show on device 0 and
    // must be hidden on devices 1 and 2.
    EXPECT_EQ(Visible(p, i, "StartGameButton"), host) << i;
    EXPECT_EQ(Visible(p, i, "SharePartyButton"), host) << i;
    EXPECT_EQ(Visible(p, i, "SoundThemeSelection"), host) << i;
    EXPECT_TRUE(Visible(p, i, "LeavePartyButton")) << i;
    EXPECT_EQ(Text(p, i, "LobbyStatus"), "Waiting for players...") << i;
  }
  // Three devices have joined a room that still holds four; the capacity drops to three only in
  // the next step.
  EXPECT_EQ(Text(p, 0, "PlayersNumber"), "Players: 3/4");
  EXPECT_EQ(Text(p, 0, "SoundThemeName"), "ANIMALS");

  // A room for three is full with three.
  for (std::size_t i = 0; i < 3; ++i) p.On(i, [&] { p.session(i).BeginHostedRoom("LOCAL1", i == 0, 3); });
  p.Frames(2);
  EXPECT_EQ(Text(p, 0, "LobbyStatus"), "Room full. Press Start Game when ready.");
  EXPECT_EQ(Text(p, 1, "LobbyStatus"), "Room full. Waiting for the host to start...");

  // The balances of the profile, as it arrives and as it changes.
  ImitorUIManager* hud = p.dev(1).FindObjectOfType<ImitorUIManager>();
  p.LoadProfile(1, {.PlayerTickets = 7, .PlayerCoins = 12});
  p.Frames(2);
  EXPECT_EQ(hud->m_TicketsText->text(), "7");
  EXPECT_EQ(hud->m_CoinsText->text(), "12");
  p.On(1, [&] { p.profile(1).TrySpendTickets(2); });
  // Spending 2 of 7 leaves 5. No `Frames` call comes between the spend and this check, so the
  // label has to change with the balance itself and not on a later frame.
  EXPECT_EQ(hud->m_TicketsText->text(), "5");

  // Without a room controller there is no capacity to show.
  p.On(0, [&] { p.dev(0).Destroy(&p.session(0).gameObject()); });
  p.Frames(1);
  p.Drop(2);
  // The host needs time to notice the drop, so this waits on its connection list and not for a
  // fixed number of frames. The list counts the host too: two ids are the host and device 1.
  ASSERT_TRUE(p.Run([&] { return p.core(0).ConnectedIds().size() == 2; }));
  p.Frames(2);
  EXPECT_EQ(Text(p, 0, "PlayersNumber"), "Players: 2");
}

TEST(ImitorUIManager, ThemeArrowsTurnOnlyWithMoreThanOneThemeAndNoThemeReadsNone) {
  struct Case {
    const char* what;
    // An absent value and an empty list are different cases: the first leaves the library alone,
    // the second replaces it with no sounds.
    std::optional<std::vector<float>> sounds;  // none: the built-in library
    bool arrows;
    const char* name;
  };
  const Case cases[] = {
      {"built-in themes", std::nullopt, true, "ANIMALS"},
      {"one theme", std::vector<float>{1}, false, "ANIMALS"},
      {"no sounds at all", std::vector<float>{}, false, "NONE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameParty p(2);
    // This tests whether a list is present, not whether it has entries, so the empty list is still
    // applied and leads to the "NONE" case.
    if (c.sounds) p.UseReferenceSounds(*c.sounds);
    ASSERT_TRUE(p.StartWithPlayers());
    p.Frames(2);
    ui::UiDriver host(p.dev(0));
    EXPECT_EQ(host.Text("SoundThemeName"), c.name);
    EXPECT_EQ(host.IsInteractable("NextSoundTheme"), c.arrows);
    EXPECT_EQ(host.IsInteractable("PreviousSoundTheme"), c.arrows);
  }
}

TEST(ImitorUIManager, ARecordingTurnCountsDownThreeTwoOneThenShowsGoAndItsTimer) {
  GameParty p(2);
  ASSERT_TRUE(p.StartWithPlayers());
  p.UseReferenceSounds({1, 1});
  p.SetTotalRounds(1);
  ASSERT_TRUE(p.StartMatch());
  ImitorRecordingManager* rm = p.recorder(1);
  ASSERT_TRUE(p.Run([&] { return rm->CurrentState() == ImitorRecordingState::Countdown; }, 30));
  // Player indices start at 0 and the labels at 1, so index 1 reads "You - Player 2".
  const std::string me = "You - Player " + std::to_string(p.localPlayer(1)->PlayerIndex() + 1);
  std::set<std::string> digits;
  // The predicate doubles as a probe: each time `Run` polls it, it checks the HUD and collects the
  // digit, and it ends the run once the countdown is over. The set folds the many polls that see
  // the same digit into one entry.
  ASSERT_TRUE(p.Run(
      [&] {
        // The state has to be tested first; otherwise the countdown expectations would also be
        // applied to the poll that finds the recording already started.
        if (rm->CurrentState() != ImitorRecordingState::Countdown) return true;
        EXPECT_EQ(Text(p, 1, "StateText"), "Get Ready!");
        EXPECT_EQ(Text(p, 1, "PlayerText"), me);
        EXPECT_TRUE(Visible(p, 1, "CountdownText"));
        EXPECT_FALSE(Visible(p, 1, "GoText"));
        digits.insert(Text(p, 1, "CountdownText"));
        return false;
      },
      10));
  EXPECT_EQ(digits, (std::set<std::string>{"3", "2", "1"}));

  ASSERT_EQ(rm->CurrentState(), ImitorRecordingState::Recording);
  // The HUD gets one frame to catch up with the recorder's new state before its texts are read.
  p.Frames(1);
  EXPECT_EQ(Text(p, 1, "StateText"), "Recording...");
  EXPECT_EQ(Text(p, 1, "PlayerText"), me);
  EXPECT_TRUE(Visible(p, 1, "GoText"));
  EXPECT_EQ(Text(p, 1, "GoText"), "GO!");
  EXPECT_FALSE(Visible(p, 1, "CountdownText"));
  EXPECT_TRUE(Visible(p, 1, "TimeText"));
  const float left = std::stof(Text(p, 1, "TimeText"));
  EXPECT_GT(left, 0.0f);
  EXPECT_LE(left, rm->RecordingDuration());
  // A predicate that never holds makes `Run` use up its whole time, here half a second. Its false
  // result is expected and therefore ignored.
  p.Run([] { return false; }, 0.5);
  // The margin allows for the label's rounding and the frame step: a first reading of 0.9 accepts
  // 0.29 to 0.51 now.
  EXPECT_NEAR(std::stof(Text(p, 1, "TimeText")), left - 0.5f, 0.11f) << "the timer counts down";
}

TEST(ImitorUIManager, GamePanelLinesFollowTheMatchState) {
  GameParty p(2);
  ASSERT_TRUE(p.StartWithPlayers());
  // The round number is written directly because no match is running to advance it; the "Round 2"
  // lines below depend on it.
  p.On(0, [&] { p.controller(0)->networkRound.SetValue(2); });
  struct Case {
    ImitorGameState state;
    const char* stateLine;
    bool waveform;
  };
  const Case cases[] = {
      {ImitorGameState::RoundStart, "Get Ready!", false},
      {ImitorGameState::PlaySound, "Listen!", true},
      {ImitorGameState::RoundScore, "Round Complete", false},
  };
  // One party walks through all the states in order, so the waveform must appear for PlaySound and
  // also be gone again by RoundScore.
  for (const Case& c : cases) {
    HostState(p, c.state);
    for (std::size_t i = 0; i < 2; ++i) {
      EXPECT_FALSE(Visible(p, i, "LobbyUI")) << c.stateLine;
      EXPECT_EQ(Text(p, i, "StateText"), c.stateLine) << i;
      EXPECT_EQ(Text(p, i, "PlayerText"), "Round 2") << c.stateLine;
      EXPECT_EQ(Visible(p, i, "ReferenceWaveform"), c.waveform) << c.stateLine;
      EXPECT_FALSE(Visible(p, i, "VotingAction")) << c.stateLine;
    }
  }
  // The exit dialog opens from the game panel and cancelling only hides it.
  ui::UiDriver ui(p.dev(1));
  p.On(1, [&] { EXPECT_EQ(ui.Click("GameExitButton"), ui::ClickResult::Clicked); });
  EXPECT_TRUE(ui.IsVisible("SureExitPanel"));
  p.On(1, [&] { ui.Click("NotSureExit"); });  // it hides its own dialog
  EXPECT_FALSE(ui.IsVisible("SureExitPanel"));
  EXPECT_TRUE(ui.IsVisible("GameUI"));
}

TEST(ImitorUIManager, AVoterClicksLikeThroughThePointerAndTheButtonsCloseOnIt) {
  GameParty p(3);
  ASSERT_TRUE(p.StartWithPlayers());
  p.UseReferenceSounds({1, 1, 1});
  p.SetTotalRounds(1);
  // No device votes automatically, so the single like counted at the end can only come from the
  // click.
  p.voter = [](std::size_t, std::int32_t, std::int32_t) { return std::nullopt; };  // device 1 votes by hand
  p.StartMatch();
  std::int32_t me = p.On(1, [&] { return p.localPlayer(1)->PlayerIndex(); });
  ImitorVotingManager* vm = p.voting(1);
  // The window must belong to another player, since a performer gets no vote buttons for their own
  // take.
  ASSERT_TRUE(
      p.Run([&] { return vm->CurrentState() == ImitorVotingState::Voting && vm->CurrentRecordingIndex() != me; }, 60));
  // The index is kept because the voting manager moves on to the next take, while the totals are
  // looked up for this one.
  std::int32_t performer = vm->CurrentRecordingIndex();
  p.Frames(1);
  ui::UiDriver ui(p.dev(1));
  EXPECT_EQ(Text(p, 1, "StateText"), "Vote!");
  EXPECT_EQ(Text(p, 1, "PlayerText"), "Player " + std::to_string(performer + 1) + "/3");
  EXPECT_TRUE(ui.IsVisible("RecordingWaveform"));
  EXPECT_TRUE(ui.IsInteractable("LikeButton"));

  p.On(1, [&] { ui.Click("LikeButton"); });  // the press closes the buttons at once
  EXPECT_FALSE(ui.IsInteractable("LikeButton"));
  EXPECT_FALSE(ui.IsInteractable("DislikeButton"));
  EXPECT_EQ(Text(p, 1, "StateText"), "Vote Submitted");
  // A second press on the closed pair must be turned away, which the zero dislikes below confirm
  // on the host's tally.
  p.On(1, [&] { EXPECT_EQ(ui.Click("DislikeButton"), ui::ClickResult::NotInteractable); });
  ASSERT_TRUE(p.Run([&] { return vm->CurrentRecordingIndex() != performer; }, 10));
  EXPECT_EQ(p.voting(0)->GetTotalLikes(performer), 1);
  EXPECT_EQ(p.voting(0)->GetTotalDislikes(performer), 0);

  // The performer's own take reads "Your Recording" without vote buttons.
  ASSERT_TRUE(
      p.Run([&] { return vm->CurrentState() == ImitorVotingState::Voting && vm->CurrentRecordingIndex() == me; }, 30));
  p.Frames(1);
  EXPECT_EQ(Text(p, 1, "StateText"), "Your Recording");
  EXPECT_FALSE(ui.IsVisible("VotingAction"));
}

TEST(ImitorUIManager, EveryVoteTimerStartsAtTheWholeWindowFromItsFirstFrame) {
  GameParty p(3);
  ASSERT_TRUE(p.StartWithPlayers());
  p.UseReferenceSounds({1, 1, 1});
  p.SetTotalRounds(1);
  ASSERT_TRUE(p.StartMatch());
  const float window = p.voting(0)->votingDuration;
  // What each device's timer read on the first frame of each vote window.
  std::vector<std::vector<std::string>> firstFrames(p.size());
  // The previous poll's state per device, needed to spot the moment a window opens.
  std::vector<bool> voting(p.size(), false);
  ASSERT_TRUE(p.Run(
      [&] {
        for (std::size_t i = 0; i < p.size(); ++i) {
          bool now = p.voting(i)->CurrentState() == ImitorVotingState::Voting;
          // Only the change into Voting is recorded, so each window adds one reading however many
          // frames it lasts. Two windows with no other state seen between them would merge and
          // fail the count of three below.
          if (now && !voting[i]) firstFrames[i].push_back(Text(p, i, "TimeText"));
          voting[i] = now;
        }
        return p.controller(0)->CurrentState() == ImitorGameState::RoundScore;
      },
      60));
  for (std::size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(i);
    // One round with three players gives three windows, and a device passes through Voting for its
    // own player's take as well.
    ASSERT_EQ(firstFrames[i].size(), 3u);
    for (const std::string& shown : firstFrames[i]) {
      // `std::stof` throws on an empty string, so an empty label has to stop the test here first.
      ASSERT_FALSE(shown.empty());
      EXPECT_NEAR(std::stof(shown), window, 0.15f) << "not the previous window's end";
    }
  }
}

TEST(ImitorUIManager, FinalPanelOpensTheRestartButtonToTheHostOnlyAfterFiveSeconds) {
  GameParty p(2);
  ASSERT_TRUE(p.StartWithPlayers());
  HostState(p, ImitorGameState::FinalScore);
  ui::UiDriver host(p.dev(0)), client(p.dev(1));
  EXPECT_TRUE(host.IsVisible("FinalScoreUI"));
  EXPECT_TRUE(host.IsVisible("RestartButton"));
  // The button is already visible to the host but cannot be pressed yet; the delay governs only
  // whether it reacts.
  EXPECT_FALSE(host.IsInteractable("RestartButton"));
  EXPECT_EQ(host.Text("FinalScoreStatus"), "Choose what happens next.");
  EXPECT_FALSE(client.IsVisible("RestartButton"));
  EXPECT_TRUE(client.IsVisible("FinalExitButton"));
  EXPECT_EQ(client.Text("FinalScoreStatus"), "Waiting for host...");
  p.Run([] { return false; }, 4.5);
  EXPECT_FALSE(host.IsInteractable("RestartButton"));
  // The two waits bracket the limit: still closed after about 4.5 s, open after about 5.1 s.
  p.Run([] { return false; }, 0.6);
  EXPECT_TRUE(host.IsInteractable("RestartButton"));

  // The controller's notice lands on the same status line.
  p.On(0, [&] { p.controller(0)->ShowRestartingClientRpc(); });
  // The notice is sent from the host and read on the client, so it needs a few frames to get
  // across.
  p.Frames(3);
  EXPECT_EQ(client.Text("FinalScoreStatus"), "Restarting game...");
}

}  // namespace
}  // namespace hummbox::match::test
