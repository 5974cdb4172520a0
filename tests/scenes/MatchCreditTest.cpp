// The final board's coin credit in a real "Game" scene when the save behind it goes wrong: the
// board rebuilt while the save fails, or after the backend stored it and the answer was lost,
// still credits each device once a match, and the backend ends with that one credit.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "match/ImitorGameManager.h"
#include "match/ImitorPlayerScore.h"
#include "match/ImitorVotingManager.h"
#include "profile/PlayerDataManager.h"
#include "tests/support/GameParty.h"

namespace hummbox::scenes {
namespace {

using match::ImitorGameState;
using server::embedded::ServiceHooks;
using testing::GameParty;

constexpr const char* kWallet = "PlayerWalletV1";

TEST(MatchCredit, AFailedOrUnansweredSaveStillCreditsOnceAMatch) {
  struct Case {
    const char* name;
    std::function<void(ServiceHooks&)> arm;
    std::size_t lost;   // answers lost after the backend stored the record
    std::size_t saves;  // sent in all, the answered one included
  };
  const Case cases[] = {
      {"every save of the credit fails for a while", [](ServiceHooks& h) { h.FailNext("Save", 2); }, 0, 3},
      {"the backend stored it and the answer was lost",
       [](ServiceHooks& h) { h.LoseAnswerNext("Save", 1, ServiceHooks::LostAnswer::Fail); }, 1, 2},
      {"two answers were lost", [](ServiceHooks& h) { h.LoseAnswerNext("Save", 2, ServiceHooks::LostAnswer::Fail); }, 2,
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameParty p(2);
    for (std::size_t i = 0; i < p.size(); ++i) {
      profile::PlayerData data;
      data.PlayerName = i == 0 ? "Ann" : "Ben";
      data.PlayerCoins = 10;
      p.LoadProfile(i, data);
    }
    ASSERT_TRUE(p.StartWithPlayers());
    auto& owner = p.profile(1);
    ASSERT_TRUE(p.Run([&] { return !owner.HasUnsavedChanges(); }));
    ServiceHooks& hooks = p.online(1)->cloud.Hooks();
    hooks.ClearCalls();
    c.arm(hooks);

    p.On(0, [&] {
      auto& scores = p.voting(0)->playerScores;
      scores.Clear();
      scores.Add({0, 1, 0});
      scores.Add({1, 5, 2});
    });
    p.Frames(3);
    p.On(0, [&] { p.controller(0)->ChangeStateServer(ImitorGameState::FinalScore); });
    p.Frames(4);
    EXPECT_EQ(owner.PlayerCoins(), 13);

    // The board is rebuilt while the save is still failing or unanswered: no second credit.
    p.On(0, [&] { p.controller(0)->networkRound.SetValue(0); });
    p.Frames(4);
    EXPECT_EQ(owner.PlayerCoins(), 13);

    ASSERT_TRUE(p.Run([&] { return !owner.HasUnsavedChanges(); }, 20));
    EXPECT_EQ(owner.PlayerCoins(), 13);
    EXPECT_EQ(hooks.LostCount(), c.lost);
    EXPECT_EQ(hooks.CountOf("Save"), c.saves);
    nlohmann::json stored = nlohmann::json::parse(p.online(1)->cloud.StoredText(kWallet).value_or("{}"));
    EXPECT_EQ(stored["PlayerCoins"], 13);
    for (const std::string& body : hooks.BodiesOf("Save"))
      EXPECT_EQ(nlohmann::json::parse(body)[kWallet]["PlayerCoins"], 13) << "every save carries the one credit";
  }
}

}  // namespace
}  // namespace hummbox::scenes
