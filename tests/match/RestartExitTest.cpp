// Restart into the lobby and exit to the main menu, through the HUD's buttons, from the final
// board and from the middle of a round.
#include <gtest/gtest.h>

#include "match/ImitorGameManager.h"
#include "match/ImitorUIManager.h"
#include "tests/support/GameParty.h"

namespace hummbox::match {
namespace {

using testing::GameParty;

ImitorUIManager* Hud(GameParty& p, std::size_t i) {
  return p.dev(i).FindObjectOfType<ImitorUIManager>();
}

class RestartExit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.StartWithPlayers());
    p.UseReferenceSounds({1, 1});
    p.SetTotalRounds(1);
    ASSERT_TRUE(p.StartMatch());
  }
  void ExpectLobbyEverywhere() {
    for (std::size_t i = 0; i < p.size(); ++i) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(p.Run([&] { return p.controller(i)->CurrentState() == ImitorGameState::Lobby; }));
      ASSERT_TRUE(p.Run([&] { return !p.controller(i)->GameStarted() && p.controller(i)->CurrentRound() == 0; }));
      EXPECT_EQ(p.controller(i)->CurrentSound(), nullptr);
    }
  }

  GameParty p{3};
};

TEST_F(RestartExit, RestartFromTheFinalBoardReopensTheLobbyOnce) {
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::FinalScore, 60));
  std::int32_t theme = p.controller(0)->SelectedSoundCategoryIndex();
  p.On(0, [&] {
    p.controller(0)->RestartGame();
    p.controller(0)->RestartGame();  // finds the first one running
  });
  EXPECT_TRUE(p.controller(0)->IsRestartInProgress());
  ASSERT_TRUE(p.Run([&] { return Hud(p, 2)->statusText() == ImitorUIManager::kRestartingText; }));
  ExpectLobbyEverywhere();
  ASSERT_TRUE(p.Run([&] { return !p.controller(0)->IsRestartInProgress(); }));
  EXPECT_FALSE(p.session(0).IsMatchLocked());
  EXPECT_EQ(p.controller(1)->SelectedSoundCategoryIndex(), theme);
  // The lobby can start again.
  EXPECT_TRUE(p.StartMatch());
}

TEST_F(RestartExit, RestartMidRoundStopsTheLoop) {
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::RoundStart, 5));
  p.On(0, [&] { p.controller(0)->RestartGame(); });
  ExpectLobbyEverywhere();
  p.Run([] { return false; }, 5);
  EXPECT_EQ(p.controller(0)->CurrentState(), ImitorGameState::Lobby);
}

TEST_F(RestartExit, AClientsRestartRequestIsIgnored) {
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::FinalScore, 60));
  p.On(1, [&] { p.controller(1)->RestartGame(); });
  p.Frames(10);
  EXPECT_FALSE(p.controller(0)->IsRestartInProgress());
  EXPECT_EQ(p.controller(0)->CurrentState(), ImitorGameState::FinalScore);
}

TEST_F(RestartExit, AClientsExitLeavesOnlyItselfAndTheConfirmationActsOnce) {
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::RoundStart, 5));
  p.On(2, [&] {
    ImitorUIManager* hud = Hud(p, 2);
    hud->m_GameUIExitButton->Press();
    EXPECT_TRUE(hud->m_SureExit->Press());
    EXPECT_FALSE(hud->m_SureExit->Press());
  });
  ASSERT_TRUE(p.Run([&] { return p.dev(2).scenes().ActiveSceneName() == "MainMenu"; }));
  EXPECT_FALSE(p.core(2).IsRunning());
  ASSERT_TRUE(p.Run([&] { return p.controller(0)->PlayerCount() == 2; }));
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::FinalScore, 60));
}

TEST_F(RestartExit, TheHostsExitClosesTheRoom) {
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::FinalScore, 60));
  p.On(0, [&] {
    Hud(p, 0)->finalScoreExitButton->Press();
    Hud(p, 0)->m_SureExit->Press();
  });
  ASSERT_TRUE(p.Run([&] { return p.dev(0).scenes().ActiveSceneName() == "MainMenu"; }));
  EXPECT_FALSE(p.core(0).IsRunning());
  EXPECT_TRUE(p.session(0).SessionCode().empty());
  for (std::size_t i = 1; i < p.size(); ++i) ASSERT_TRUE(p.Run([&] { return !p.core(i).IsConnected(); }));
}

TEST_F(RestartExit, TheHostsReturnMessageSendsEveryClientToTheMenuAfterASecond) {
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::FinalScore, 60));
  p.On(0, [&] { p.controller(0)->ReturnEveryoneToMainMenuClientRpc(); });
  ASSERT_TRUE(p.Run([&] { return Hud(p, 1) && Hud(p, 1)->statusText() == ImitorUIManager::kReturningText; }));
  p.Run([] { return false; }, 0.5);
  EXPECT_EQ(p.dev(1).scenes().ActiveSceneName(), "Game");
  for (std::size_t i = 1; i < p.size(); ++i)
    ASSERT_TRUE(p.Run([&] { return p.dev(i).scenes().ActiveSceneName() == "MainMenu"; }, 2));
  EXPECT_EQ(p.dev(0).scenes().ActiveSceneName(), "Game");
}

}  // namespace
}  // namespace hummbox::match
