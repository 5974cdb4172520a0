// The final board: ranking, ties, places and badges from the replicated totals, and the local
// score credited to the coins once a match however often the board is rebuilt.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "match/ImitorFinalScorePlayerRow.h"
#include "match/ImitorFinalScoreUI.h"
#include "match/ImitorPlayerScore.h"
#include "tests/support/GameParty.h"

namespace hummbox::match::test {
namespace {

using testing::GameParty;

// Four players named after their seat, each with `coins`.
bool NamedParty(GameParty& p, std::int32_t coins = 0) {
  const char* const names[] = {"Ann", "Ben", "Cat", "Dan"};
  // The index picks the name directly, so the party may hold at most four devices; a fifth would
  // read past the end of names.
  for (std::size_t i = 0; i < p.size(); ++i) {
    profile::PlayerData data;
    data.PlayerName = names[i];
    data.PlayerCoins = coins;
    p.LoadProfile(i, data);
  }
  return p.StartWithPlayers();
}

// The host's score list; the other devices have it a few frames later.
void SetScores(GameParty& p, const std::vector<ImitorPlayerScore>& scores) {
  p.On(0, [&] {
    auto& list = p.voting(0)->playerScores;
    // Emptying first makes each call a full replacement. Without it the second case of the ranking
    // test would leave eight entries for four players.
    list.Clear();
    for (const auto& s : scores) list.Add(s);
  });
  p.Frames(3);
}

ImitorFinalScoreUI* Board(GameParty& p, std::size_t i) {
  return p.dev(i).FindObjectOfType<ImitorFinalScoreUI>(true);
}

struct Row {
  std::string name, likes, dislikes, score;
  int badge = 0;  // the place badge shown, 0 for none
  bool winner = false;
};

std::vector<Row> Rows(ImitorFinalScoreUI& board) {
  std::vector<Row> out;
  for (ImitorFinalScorePlayerRow* r : board.rows()) {
    // The four texts fill the first four members by position, so this order has to match the
    // declaration in Row; badge and winner keep their defaults of 0 and false.
    Row row{r->playerNameText->text(), r->likesText->text(), r->dislikesText->text(), r->scoreText->text()};
    const engine::Handle<engine::GameObject>* badges[] = {&r->firstPlaceBadge, &r->secondPlaceBadge,
                                                          &r->thirdPlaceBadge, &r->fourthPlaceBadge};
    // One active badge gives its place, b + 1. A second one turns the value into -1, which is
    // non-zero, so a third leaves it at -1. First and third shown together go 0, 1, -1.
    for (int b = 0; b < 4; ++b)
      if ((*badges[b])->activeSelf()) row.badge = row.badge ? -1 : b + 1;  // -1: more than one
    row.winner = r->m_WinnerBadge->activeSelf();
    out.push_back(row);
  }
  return out;
}

TEST(ImitorFinalScoreUI, RanksByDifferenceThenLikesThenDislikesThenSeatWithDistinctPlaces) {
  GameParty p(4);
  ASSERT_TRUE(NamedParty(p));
  struct Case {
    const char* what;
    std::vector<ImitorPlayerScore> scores;  // by player index
    std::vector<std::string> order, score;
  };
  // Each score reads player index, likes, dislikes. In the first case Ann has 3 - 1 = 2 and Ben 2
  // - 0 = 2, so Ann's extra like decides; Dan passes Cat the same way with 1 - 1 against 0 - 0. In
  // the second, Ann's -2 is printed as 0 but still sorts below Ben's real 0.
  const Case cases[] = {
      {"equal differences: more likes first",
       {{0, 3, 1}, {1, 2, 0}, {2, 0, 0}, {3, 1, 1}},
       {"Ann", "Ben", "Dan", "Cat"},
       {"2", "2", "0", "0"}},
      {"a negative difference shows 0 but ranks last; equal totals go by seat",
       {{0, 0, 2}, {1, 0, 0}, {2, 1, 1}, {3, 1, 1}},
       {"Cat", "Dan", "Ben", "Ann"},
       {"0", "0", "0", "0"}},
      {"all equal", {{0, 1, 1}, {1, 1, 1}, {2, 1, 1}, {3, 1, 1}}, {"Ann", "Ben", "Cat", "Dan"}, {"0", "0", "0", "0"}},
  };
  for (const Case& c : cases) {
    SetScores(p, c.scores);
    p.On(2, [&] {
      std::vector<ImitorPlayer*> players = p.controller(2)->GetPlayers();
      // Sorting by seat fixes the input order, and the check on Ann ties player index 0 in the
      // score lists to the names expected below.
      std::sort(players.begin(), players.end(), [](auto* a, auto* b) { return a->PlayerIndex() < b->PlayerIndex(); });
      ASSERT_EQ(players[0]->PlayerName(), "Ann") << "seats follow the join order";
      Board(p, 2)->Refresh(p.voting(2), players);
    });
    std::vector<Row> rows = Rows(*Board(p, 2));
    ASSERT_EQ(rows.size(), 4u) << c.what;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(rows[i].name, c.order[i]) << c.what << ", place " << i + 1;
      EXPECT_EQ(rows[i].score, c.score[i]) << c.what << ", place " << i + 1;
      EXPECT_EQ(rows[i].badge, static_cast<int>(i) + 1) << c.what;
      EXPECT_EQ(rows[i].winner, i == 0) << c.what;
    }
  }
  EXPECT_EQ(Rows(*Board(p, 2))[0].likes, "1");
}

TEST(ImitorFinalScoreUI, MissingPiecesEndTheBuildWithTheirMessageAndKeepTheLastRows) {
  GameParty p(2);
  ASSERT_TRUE(NamedParty(p));
  ImitorFinalScoreUI* board = Board(p, 1);
  std::vector<ImitorPlayer*> players = p.On(1, [&] { return p.controller(1)->GetPlayers(); });
  p.On(1, [&] { board->Refresh(p.voting(1), players); });
  ASSERT_EQ(board->rows().size(), 2u);
  // Anything logged so far is dropped, because the log is compared below as whole lists: one error
  // from the null manager, one warning from the empty player list.
  p.dev(1).log().Clear();
  p.On(1, [&] {
    board->Refresh(nullptr, players);
    board->Refresh(p.voting(1), {});
  });
  EXPECT_EQ(board->rows().size(), 2u);
  EXPECT_EQ(p.dev(1).log().Lines(engine::LogLevel::Error),
            (std::vector<std::string>{"[ImitorFinalScoreUI] Voting Manager is null."}));
  EXPECT_EQ(p.dev(1).log().Lines(engine::LogLevel::Warning),
            (std::vector<std::string>{"[ImitorFinalScoreUI] No players found."}));
}

TEST(ImitorFinalScoreUI, EachDeviceCreditsItsOwnScoreOnceAMatchHoweverOftenTheBoardIsRebuilt) {
  GameParty p(3);
  ASSERT_TRUE(NamedParty(p, 10));
  auto coins = [&](std::size_t i) { return p.On(i, [&] { return p.profile(i).PlayerCoins(); }); };
  SetScores(p, {{0, 0, 0}, {1, 5, 2}, {2, 1, 4}});
  auto host = [&](ImitorGameState s) {
    p.On(0, [&] { p.controller(0)->ChangeStateServer(s); });
    p.Frames(4);
  };
  host(ImitorGameState::FinalScore);
  EXPECT_EQ(coins(0), 10);
  EXPECT_EQ(coins(1), 13);  // 5 likes, 2 dislikes
  EXPECT_EQ(coins(2), 10);  // a negative difference credits nothing

  // The round counter moving in the final state rebuilds every board: nothing more is credited.
  p.On(0, [&] { p.controller(0)->networkRound.SetValue(0); });
  p.Frames(4);
  EXPECT_EQ(Board(p, 1)->rows().size(), 3u);
  EXPECT_EQ(coins(1), 13);

  // The next match credits again.
  host(ImitorGameState::RoundStart);
  // The totals are still 5 and 2, so the second match adds 3 more: 13 + 3 = 16.
  host(ImitorGameState::FinalScore);
  EXPECT_EQ(coins(1), 16);
}

TEST(ImitorFinalScoreUI, ACreditSaturatesAtTheLargestBalance) {
  GameParty p(2);
  // Only 47 more coins fit below 2147483647, so adding 1000 has to stop at the limit rather than
  // wrap to a negative balance.
  ASSERT_TRUE(NamedParty(p, 2147483600));
  bool ok = p.On(1, [&] { return ImitorFinalScorePlayerRow::SaveScore(p.dev(1), 1000); });
  EXPECT_TRUE(ok);
  EXPECT_EQ(p.On(1, [&] { return p.profile(1).PlayerCoins(); }), 2147483647);
  // The true difference is 4294967295, which no int32 can hold, so it is clamped too. The lowest
  // value is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
  EXPECT_EQ(ImitorFinalScorePlayerRow::ScoreOf(2147483647, -2147483647 - 1), 2147483647);
}

}  // namespace
}  // namespace hummbox::match::test
