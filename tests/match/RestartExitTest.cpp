// Restart into the lobby and exit to the main menu, through the HUD's buttons, from every state
// of a match, and the exit's interstitial and analytics events.
#include <gtest/gtest.h>

#include <algorithm>

#include "match/ImitorGameManager.h"
#include "match/ImitorUIManager.h"
#include "platform/ads/AdsSdk.h"
#include "platform/analytics/Analytics.h"
#include "platform/settings/ServiceSettings.h"
#include "services/AdsManager.h"
#include "services/AnalyticsManager.h"
#include "services/InterstitialAds.h"
#include "tests/support/GameParty.h"

namespace hummbox::match {
namespace {

using testing::GameParty;

// The result can be null while a device is between scenes, so a wait that spans a scene load has
// to test it before use.
ImitorUIManager* Hud(GameParty& p, std::size_t i) {
  return p.dev(i).FindObjectOfType<ImitorUIManager>();
}

// Leaves through the HUD as a player would, from whatever state the match is in. Press reports
// whether the button acted, so the chain stops at the first one that did, and the confirmation
// must then accept its own press.
void ConfirmExit(GameParty& p, std::size_t i) {
  p.On(i, [&] {
    ImitorUIManager* hud = Hud(p, i);
    // Whichever exit button the state shows.
    if (!hud->m_GameUIExitButton->Press() && !hud->finalScoreExitButton->Press()) hud->leavePartyButton->Press();
    EXPECT_TRUE(hud->m_SureExit->Press());
  });
}

// Gives the names in the order they are read, keeping only events placed in the game scene, so
// events from elsewhere cannot upset the exact lists the tests compare. The parameter's presence
// is checked before it is read, as an event may lack it.
std::vector<std::string> EventNames(GameParty& p, std::size_t i) {
  std::vector<std::string> names;
  for (const analytics::Event& e : analytics::Analytics::Of(p.dev(i)).ReadEvents()) {
    if (!e.params.contains("placement") || e.params["placement"] != "game_scene") continue;
    names.push_back(e.name);
  }
  return names;
}

// Each test starts with three devices in a running one-round match; device 0 is the host. One
// round keeps the way to the final board short enough for the 60 second limits.
class RestartExit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(p.StartWithPlayers());
    p.UseReferenceSounds({1, 1});
    p.SetTotalRounds(1);
    ASSERT_TRUE(p.StartMatch());
  }
  // Waits on each device in turn, because clients learn of the host's change some frames later.
  // The state and the started flag with the round number get separate waits, so they need not
  // arrive in the same frame.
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
  // Remembered before the restart, to show on a client afterwards that the chosen category
  // outlives it.
  std::int32_t theme = p.controller(0)->SelectedSoundCategoryIndex();
  p.On(0, [&] {
    p.controller(0)->RestartGame();
    p.controller(0)->RestartGame();  // finds the first one running
  });
  // No frame has been stepped since the calls, so this sees the restart still under way. It is
  // work spread over frames, which is why the end of it is waited for further down.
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
  // A condition that is never true simply lets five seconds pass. A round loop that had survived
  // the restart would have time to pull the state out of the lobby.
  p.Run([] { return false; }, 5);
  EXPECT_EQ(p.controller(0)->CurrentState(), ImitorGameState::Lobby);
}

// Only the host may restart. The ten frames give a wrongly sent request time to reach the host
// before its state is checked.
TEST_F(RestartExit, AClientsRestartRequestIsIgnored) {
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::FinalScore, 60));
  p.On(1, [&] { p.controller(1)->RestartGame(); });
  p.Frames(10);
  EXPECT_FALSE(p.controller(0)->IsRestartInProgress());
  EXPECT_EQ(p.controller(0)->CurrentState(), ImitorGameState::FinalScore);
}

// Both presses of the confirmation fall in the same call, with no frame between them, so the
// second has to be refused at once and not by the scene change. The two players left are still
// enough for the match to run to its final board.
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

// Unlike a client's exit, the host's ends the session: its code is cleared and the remaining
// devices lose their connection.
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

// Sends the message by itself, without the host's own exit. That separates the clients' delayed
// return from a lost connection, and the host must still be in the game scene at the end.
TEST_F(RestartExit, TheHostsReturnMessageSendsEveryClientToTheMenuAfterASecond) {
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::FinalScore, 60));
  p.On(0, [&] { p.controller(0)->ReturnEveryoneToMainMenuClientRpc(); });
  ASSERT_TRUE(p.Run([&] { return Hud(p, 1) && Hud(p, 1)->statusText() == ImitorUIManager::kReturningText; }));
  // Half a second is inside the delay, so the client must still be in the game, showing the text.
  p.Run([] { return false; }, 0.5);
  EXPECT_EQ(p.dev(1).scenes().ActiveSceneName(), "Game");
  for (std::size_t i = 1; i < p.size(); ++i)
    ASSERT_TRUE(p.Run([&] { return p.dev(i).scenes().ActiveSceneName() == "MainMenu"; }, 2));
  EXPECT_EQ(p.dev(0).scenes().ActiveSceneName(), "Game");
}

// Runs three exits in one match, each from a different device. The advertisement and the analytics
// are extras: whether they are absent, working or failing, the device must reach the menu with its
// time running again.
TEST_F(RestartExit, TheExitShowsTheInterstitialWhenThereIsAFrontAndItsEventFailuresStopNothing) {
  struct Case {
    const char* name;
    bool front, analyticsFails;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"no front", false, false, {"exit_session"}},
      {"front", true, false, {"exit_session", "interstitial_ad_show"}},
      {"front, analytics failing", true, true, {}},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE(c.name);
    // An exit takes its device out of the match, so none can serve twice. With three devices the
    // cases use 1, 2 and then 0; the host has to come last because its exit closes the room for
    // the others.
    std::size_t i = k + 1 < p.size() ? k + 1 : 0;  // a client each, the host last
    ads::AdsSdk& sdk = p.On(i, [&]() -> ads::AdsSdk& { return ads::AdsSdk::Of(p.dev(i)); });
    p.On(i, [&] {
      services::AdsManager* front = services::AdsManager::Instance();
      ASSERT_NE(front, nullptr) << "every device's start scene holds one";
      if (!c.front) {
        p.dev(i).Destroy(front);
      } else {
        // An advertising unit this device serves, loaded before the exit.
        settings::ServiceSettings::Of(p.dev(i)).Override(
            "ads", {{"interstitialUnitId", "int-unit"}, {"loadSeconds", 0.5}, {"countdownSeconds", 1}});
        // The settings are built from the device's service settings, so the override above has to
        // be in place first. The load comes last, once the unit it asks for is known.
        sdk.Configure(ads::AdsSettings::ForDevice(p.dev(i)));
        front->interstitialAds()->adUnitId = "int-unit";
        front->interstitialAds()->LoadInterstitial();
      }
      analytics::Analytics::Of(p.dev(i)).SetFailing(c.analyticsFails);
    });
    // Loading takes time (0.5 s is configured), and an exit confirmed before the advertisement is
    // ready would not test showing it.
    if (c.front) {
      ASSERT_TRUE(p.Run([&] {
        return p.On(i, [] { return services::AdsManager::Instance()->interstitialAds()->IsInterstitialReady(); });
      }));
    }
    ConfirmExit(p, i);
    ASSERT_TRUE(p.Run([&] { return p.dev(i).scenes().ActiveSceneName() == "MainMenu"; }));
    EXPECT_FALSE(p.core(i).IsRunning());
    if (c.front) {
      // The advertisement pauses the game until the player closes it; only then is it counted.
      ASSERT_TRUE(p.Run([&] { return sdk.OnScreen() != nullptr; }));
      EXPECT_EQ(p.dev(i).time().timeScale(), 0.0f);
      // While the advertisement is up only the exit has been recorded. With analytics failing the
      // list is empty here and stays so.
      EXPECT_EQ(EventNames(p, i), c.analyticsFails ? c.events : std::vector<std::string>{"exit_session"});
      ASSERT_TRUE(p.Run([&] { return p.On(i, [&] { return sdk.CloseAd(); }); }, 30));
    }
    p.Frames(2);
    EXPECT_EQ(p.dev(i).time().timeScale(), 1.0f);
    EXPECT_EQ(p.dev(i).scenes().ActiveSceneName(), "MainMenu");
    EXPECT_EQ(EventNames(p, i), c.events);
    auto lines = p.dev(i).log().Lines(engine::LogLevel::Info);
    auto failed = std::count(lines.begin(), lines.end(), services::AnalyticsManager::LogFailedLine());
    // Two events are attempted on the way out, the exit and the advertisement, and each failure
    // logs one line. The events are lost, but the exit went through all the same.
    EXPECT_EQ(failed, c.analyticsFails ? 2 : 0);
  }
}

// Restart and exit from each state of a one-round match.
class RestartExitFromState : public RestartExit, public ::testing::WithParamInterface<ImitorGameState> {};

// The fixture has already started the match, so this only waits for the state under test. The room
// must end up unlocked but still in session, ready for another start.
TEST_P(RestartExitFromState, TheHostsRestartReturnsEveryoneToAnOpenLobby) {
  ASSERT_TRUE(p.RunUntilState(GetParam(), 60));
  p.On(0, [&] { p.controller(0)->RestartGame(); });
  ExpectLobbyEverywhere();
  ASSERT_TRUE(p.Run([&] { return !p.controller(0)->IsRestartInProgress(); }));
  EXPECT_FALSE(p.session(0).IsMatchLocked());
  EXPECT_TRUE(p.session(0).IsInSession());
}

// The exit button differs from state to state, which ConfirmExit takes care of. For the clients
// the check is that their network session has stopped.
TEST_P(RestartExitFromState, TheHostsExitSendsEveryoneToTheMenu) {
  ASSERT_TRUE(p.RunUntilState(GetParam(), 60));
  ConfirmExit(p, 0);
  ASSERT_TRUE(p.Run([&] { return p.dev(0).scenes().ActiveSceneName() == "MainMenu"; }));
  EXPECT_FALSE(p.session(0).IsInSession());
  for (std::size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(p.Run([&] { return !p.core(i).IsRunning(); }));
  }
}

// The state's name becomes the test's name, so a failing state can be read off the report and run
// alone.
INSTANTIATE_TEST_SUITE_P(States, RestartExitFromState,
                         ::testing::Values(ImitorGameState::RoundStart, ImitorGameState::PlaySound,
                                           ImitorGameState::Recording, ImitorGameState::Voting,
                                           ImitorGameState::RoundScore, ImitorGameState::FinalScore),
                         [](const auto& info) { return std::string(ToString(info.param)); });

}  // namespace
}  // namespace hummbox::match
