// The voting window, the vote rules, and rounds that go on when a player leaves or has no take.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/GameParty.h"

namespace hummbox::match::test {
namespace {

using testing::GameParty;

// Frames each vote window stood open on the host, in order.
struct WindowLog {
  std::vector<int> frames;
  explicit WindowLog(GameParty& party) {
    party.voting(0)->StateChanged.Subscribe([this, &party](ImitorVotingState s) {
      std::int64_t now = party.dev(0).time().frameCount();
      if (s == ImitorVotingState::Voting) opened = now;
      else if (opened >= 0) frames.push_back(static_cast<int>(now - opened)), opened = -1;
    });
  }
  std::int64_t opened = -1;
};

// The party joined, its players spawned, for a match of `rounds` rounds of 1 s sounds.
bool ReadyShortMatch(GameParty& party, int rounds) {
  if (!party.StartWithPlayers()) return false;
  party.UseReferenceSounds({1, 1, 1, 1, 1});
  party.SetTotalRounds(rounds);
  return true;
}

TEST(VotingRound, WindowClosesAfterTheLastRequiredVoteOrAtItsEndTime) {
  struct Case {
    const char* what;
    int players;
    bool everyoneVotes;
    int minFrames, maxFrames;  // per window, at 60 frames a second
  };
  const Case cases[] = {
      {"three players voting at once", 3, true, 0, 4},  // a frame or two of loopback each way
      {"two players: the one other vote closes it", 2, true, 0, 4},
      {"nobody votes: 5 s", 3, false, 299, 302},
  };
  for (const Case& c : cases) {
    GameParty party(c.players);
    ASSERT_TRUE(ReadyShortMatch(party, 1)) << c.what;
    party.voter = [&](std::size_t, std::int32_t, std::int32_t) {
      return c.everyoneVotes ? std::optional<bool>(true) : std::nullopt;
    };
    WindowLog windows(party);
    party.StartMatch();
    ASSERT_TRUE(party.RunUntilState(ImitorGameState::FinalScore, 120)) << c.what;
    ASSERT_EQ(windows.frames.size(), static_cast<std::size_t>(c.players)) << c.what;
    for (int f : windows.frames) {
      EXPECT_GE(f, c.minFrames) << c.what;
      EXPECT_LE(f, c.maxFrames) << c.what;
    }
  }
}

TEST(VotingRound, WindowClosesAtOnceWhenTheMissingVoterLeaves) {
  GameParty party(3);
  ASSERT_TRUE(ReadyShortMatch(party, 1));
  party.voter = [](std::size_t device, std::int32_t, std::int32_t) {
    return device == 2 ? std::nullopt : std::optional<bool>(true);
  };
  WindowLog windows(party);
  party.StartMatch();
  ASSERT_TRUE(party.Run([&] { return party.voting(0)->CurrentState() == ImitorVotingState::Voting; }, 60));
  party.party().StepFrames(30);
  party.Drop(2);
  ASSERT_TRUE(party.RunUntilState(ImitorGameState::RoundScore, 60));
  ASSERT_FALSE(windows.frames.empty());
  EXPECT_LT(windows.frames[0], 40) << "the window waited for a voter who had left";
}

TEST(VotingRound, SelfRepeatAndStaleVotesAreDropped) {
  GameParty party(3);
  ASSERT_TRUE(ReadyShortMatch(party, 1));
  party.StartMatch();
  // The first performance: player 1's take, voted on by players 2 and 3.
  ASSERT_TRUE(party.Run([&] { return party.voting(0)->CurrentState() == ImitorVotingState::Voting; }, 60));
  ASSERT_EQ(party.voting(0)->CurrentRecordingIndex(), 0);
  party.On(0, [&] { party.voting(0)->SubmitVoteServerRpc(0, true); });   // the performer itself
  party.On(1, [&] {
    party.voting(1)->SubmitVoteServerRpc(0, true);
    party.voting(1)->SubmitVoteServerRpc(0, false);  // a changed mind is not counted
    party.voting(1)->SubmitVoteServerRpc(2, true);   // not the take being voted on
  });
  party.party().StepFrames(3);
  EXPECT_TRUE(party.dev(0).log().Contains("[ImitorVotingManager] Player 1 attempted to vote for themselves."));
  EXPECT_EQ(party.voting(0)->GetTotalLikes(0), 1);
  EXPECT_EQ(party.voting(0)->GetTotalDislikes(0), 0);
  EXPECT_EQ(party.voting(0)->GetTotalLikes(2), 0);
  // The voting screen's own call is one-shot and never lets the performer vote.
  EXPECT_FALSE(party.On(0, [&] { return party.voting(0)->CanLocalPlayerVote(); }));
  EXPECT_TRUE(party.On(2, [&] { return party.voting(2)->CanLocalPlayerVote(); }));
  party.On(2, [&] {
    party.voting(2)->VoteDislike();
    party.voting(2)->VoteDislike();
  });
  EXPECT_FALSE(party.On(2, [&] { return party.voting(2)->CanLocalPlayerVote(); }));
  party.party().StepFrames(3);
  EXPECT_EQ(party.voting(0)->GetTotalDislikes(0), 1);
}

TEST(RoundLoop, PlayerLeavingMidRoundEndsTheMatchAtTheNextRoundStart) {
  GameParty party(2);
  ASSERT_TRUE(ReadyShortMatch(party, 5));
  party.StartMatch();
  ASSERT_TRUE(party.Run([&] { return party.controller(0)->CurrentRound() == 2 &&
                                     party.controller(0)->CurrentState() == ImitorGameState::Recording; }, 120));
  party.Drop(1);
  ASSERT_TRUE(party.RunUntilState(ImitorGameState::FinalScore, 60));
  EXPECT_EQ(party.controller(0)->CurrentRound(), 2);
  EXPECT_TRUE(party.dev(0).log().Contains("[ImitorGameManager] Not enough players to continue the game."));
  // Round 2 still went through its voting and score with the one player left.
  EXPECT_EQ(party.dev(0).log().Count("[ImitorVotingManager] Voting requires at least 2 players."), 1u);
}

// A device with no take must not hold the match at the upload step (one ordered stream per
// connection: once its report is in, every chunk it sent is in).
TEST(RoundLoop, RoundsCompleteWhenADeviceHasNoTake) {
  struct Case {
    const char* what;
    float referenceSeconds;
    std::function<void(GameParty&)> breakDevice1;
    const char* device1Says;
  };
  const Case cases[] = {
      {"no microphone", 1, [](GameParty& p) { p.mic(1).SetDevices({}); },
       "[ImitorRecordingManager] No microphone was found."},
      {"a take too large to travel (17 s at 96 kHz)", 17, [](GameParty& p) {
         p.recorder(1)->sampleRate = 96000;
         p.mic(1).SetPresetPosition(18 * 96000);  // a full capture: the take is the whole 17 s
       },
       "[ImitorRecordingManager] Recording saved but not uploaded. Player: 2, Duration: 17.00s"},
  };
  for (const Case& c : cases) {
    float r = c.referenceSeconds;
    GameParty party(3);
    ASSERT_TRUE(party.StartWithPlayers()) << c.what;
    party.UseReferenceSounds({r, r, r});
    party.SetTotalRounds(2);
    c.breakDevice1(party);
    party.voter = [](std::size_t, std::int32_t, std::int32_t) { return std::optional<bool>(true); };
    party.StartMatch();
    ASSERT_TRUE(party.RunUntilState(ImitorGameState::FinalScore, 400)) << c.what;
    EXPECT_EQ(party.dev(1).log().Count(c.device1Says), 2u) << c.what;
    EXPECT_FALSE(party.dev(1).log().ContainsPrefix("[ImitorRecordingManager] Recording saved and uploaded.")) << c.what;
    EXPECT_EQ(party.dev(0).log().Count("[ImitorVotingManager] Client 1 finished recording without a complete upload; "
                                       "Player 2 has no take this round."),
              2u)
        << c.what;
    // The others have no copy of it; its turn still runs (as long as the reference sound).
    EXPECT_EQ(party.dev(2).log().Count("[ImitorVotingManager] Recording for Player 2 is missing locally."), 2u) << c.what;
    EXPECT_EQ(party.voting(0)->GetTotalLikes(1), 4) << c.what;
  }
}

// A device that never reports (its recording sequence gone) holds the host only up to the
// report bound; then it has no take and the match goes on.
TEST(RoundLoop, ADeviceThatNeverReportsHasNoTakeOnceTheReportBoundPasses) {
  GameParty party(3);
  ASSERT_TRUE(ReadyShortMatch(party, 1));
  party.voter = [](std::size_t, std::int32_t, std::int32_t) { return std::optional<bool>(true); };
  party.StartMatch();
  ASSERT_TRUE(party.Run([&] { return party.recorder(1)->CurrentState() != ImitorRecordingState::Waiting; }, 60));
  party.On(1, [&] { party.controller(1)->StopAllCoroutines(); });
  ASSERT_TRUE(party.RunUntilState(ImitorGameState::FinalScore, 120));
  EXPECT_EQ(party.dev(0).log().Count("[ImitorGameManager] Client 1 did not report its recording in time; it has no "
                                     "take this round."),
            1u);
  EXPECT_EQ(party.dev(0).log().Count("[ImitorVotingManager] Client 1 finished recording without a complete upload; "
                                     "Player 2 has no take this round."),
            1u);
}

}  // namespace
}  // namespace hummbox::match::test
