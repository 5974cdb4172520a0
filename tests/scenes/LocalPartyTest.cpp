// The local party as the game runs it: no test tools, the built-in sound library and cue, audio
// left to the devices' defaults, and the party brought together through rooms of the in-process
// backend (create, then join by code; or quick play), every device pressing its own main menu's
// room buttons as a player would.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "platform/ads/AdsSdk.h"
#include "platform/settings/ServiceSettings.h"
#include "scenes/LocalParty.h"
#include "services/AuthenticationManager.h"

namespace hummbox::scenes {
namespace {

bool Did(const RoomEntryReport& report, const std::string& step) {
  return std::find(report.steps.begin(), report.steps.end(), step) != report.steps.end();
}

TEST(LocalParty, PlaysAWholeRoundOfBuiltInSoundsWithNothingButItsOwnSetUp) {
  std::vector<std::size_t> setUp;
  LocalParty party({.players = 3, .setUpDevice = [&](engine::Device& device, std::size_t index) {
                      EXPECT_EQ(&device, &engine::Device::Current());
                      setUp.push_back(index);
                    }});
  EXPECT_EQ(setUp, (std::vector<std::size_t>{0, 1, 2}));
  ASSERT_TRUE(party.GatherInRoom({.kind = RoomPlan::Kind::CreatePrivate, .capacity = 3}));
  const std::string code = party.session(0).SessionCode();
  EXPECT_EQ(code.size(), 6u);
  for (std::size_t i = 0; i < party.size(); ++i) {
    ASSERT_NE(party.localPlayer(i), nullptr) << "device " << i;
    EXPECT_EQ(party.localPlayer(i)->PlayerIndex(), static_cast<std::int32_t>(i));
    EXPECT_EQ(party.session(i).SessionCode(), code);
    EXPECT_EQ(party.session(i).IsHost(), i == 0);
    EXPECT_EQ(party.session(i).MaxPlayers(), 3);
    EXPECT_EQ(party.session(i).LastJoinError(), std::nullopt);
  }

  party.On(0, [&] { party.controller(0)->totalRounds = 1; });
  party.StartMatch();
  ASSERT_TRUE(
      party.Run([&] { return party.controller(0)->CurrentState() == match::ImitorGameState::FinalScore; }, 300));
  // Every device holds every player's take: the takes went round through the scene's voting manager.
  for (std::size_t i = 0; i < party.size(); ++i) {
    for (std::int32_t p = 0; p < 3; ++p)
      EXPECT_NE(party.On(i, [&] { return party.voting(i)->GetPlayerRecording(p); }), nullptr)
          << "device " << i << " player " << p;
  }
}

// Every device enters through its buttons with an interstitial loaded, so a quick play or a
// create shows one half of the time: the device closes it once it may close, and its game runs at
// full speed again; then the party plays to the final board.
class ButtonParty : public ::testing::TestWithParam<RoomPlan::Kind> {};

TEST_P(ButtonParty, EveryDeviceEntersThroughItsMenuAndThePartyPlaysToTheFinalBoard) {
  std::vector<int> adsShown(3, 0);
  LocalParty party(
      {.players = 3, .setUpDevice = [&](engine::Device& d, std::size_t i) {
         settings::ServiceSettings::Of(d).Override(
             "ads", {{"interstitialUnitId", "house-interstitial"}, {"loadSeconds", 0}, {"countdownSeconds", 0.2}});
         ads::AdsSdk::Of(d).interstitial().Displayed.Subscribe(
             [&adsShown, i](const std::string&, const ads::AdInfo&) { ++adsShown[i]; });
       }});
  ASSERT_TRUE(party.WaitInitialized());
  auto adsReady = [&] {
    for (std::size_t i = 0; i < party.size(); ++i)
      if (!party.On(i, [&] { return ads::AdsSdk::Of(party.dev(i)).interstitial().IsReady("house-interstitial"); }))
        return false;
    return true;
  };
  ASSERT_TRUE(party.WaitReal(adsReady, 10));

  const RoomPlan::Kind kind = GetParam();
  ASSERT_TRUE(party.GatherInRoom({.kind = kind, .capacity = 3}))
      << party.entryReport(0).problem << " / " << party.entryReport(1).problem << " / " << party.entryReport(2).problem;
  const std::string code = party.session(0).SessionCode();
  for (std::size_t i = 0; i < party.size(); ++i) {
    const RoomEntryReport& report = party.entryReport(i);
    std::string press = kind == RoomPlan::Kind::QuickPlay ? "pressed Quick Play"
                        : i == 0                          ? "typed 3 players and pressed Create Private Room"
                                                          : "typed the code " + code + " and pressed Join by Code";
    EXPECT_TRUE(Did(report, press)) << "device " << i;
    EXPECT_TRUE(Did(report, "allowed microphone access in the system dialog")) << "device " << i;
    EXPECT_TRUE(Did(report, "in room " + code + (i == 0 ? " as its host" : ""))) << "device " << i;
    EXPECT_EQ(std::count(report.steps.begin(), report.steps.end(), "closed the advertisement"), adsShown[i])
        << "device " << i << ": every interstitial shown was closed";
    EXPECT_EQ(party.dev(i).time().timeScale(), 1.0f) << "device " << i;
    EXPECT_EQ(party.session(i).SessionCode(), code);
  }
  EXPECT_EQ(party.session(0).MaxPlayers(), kind == RoomPlan::Kind::QuickPlay ? 4 : 3);

  party.On(0, [&] { party.controller(0)->totalRounds = 1; });
  ASSERT_TRUE(party.StartMatch(30));
  ASSERT_TRUE(
      party.Run([&] { return party.controller(0)->CurrentState() == match::ImitorGameState::FinalScore; }, 300));
  EXPECT_EQ(party.On(0, [&] { return party.controller(0)->GetPlayers().size(); }), 3u);
  for (std::size_t i = 0; i < party.size(); ++i) {
    // The room reached, logged though the menu's panel went with the menu.
    const std::string reached = kind == RoomPlan::Kind::QuickPlay
                                    ? (i == 0 ? "Created public room!" : "Joined public room!")
                                : i == 0 ? "Session created!"
                                         : "Joined session!";
    EXPECT_TRUE(party.dev(i).log().Contains(reached + "\nCode: " + code + "\nPlayers: " + std::to_string(i + 1) + "/" +
                                            (kind == RoomPlan::Kind::QuickPlay ? "4" : "3")))
        << "device " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(LocalParty, ButtonParty,
                         ::testing::Values(RoomPlan::Kind::CreatePrivate, RoomPlan::Kind::QuickPlay),
                         [](const auto& info) {
                           return info.param == RoomPlan::Kind::QuickPlay ? std::string("QuickPlay")
                                                                          : std::string("CreateAndJoinByCode");
                         });

TEST(LocalParty, AJoinerWithAWrongCodeIsToldWhyAndStaysInTheMenu) {
  LocalParty party({.players = 2});
  ASSERT_TRUE(party.WaitInitialized());
  ASSERT_TRUE(party.EnterRoom(0, {.kind = RoomPlan::Kind::CreatePrivate, .capacity = 2}));
  std::string wrong = party.session(0).SessionCode() == "ZZZZZZ" ? "YYYYYY" : "ZZZZZZ";
  EXPECT_FALSE(party.EnterRoom(1, {.kind = RoomPlan::Kind::JoinByCode, .code = wrong}));
  EXPECT_FALSE(party.session(1).IsInSession());
  ASSERT_TRUE(party.session(1).LastJoinError().has_value());
  EXPECT_EQ(party.entryReport(1).problem, *party.session(1).LastJoinError());
  EXPECT_TRUE(party.dev(1).log().Contains("[PartyBot] JoinSessionButton did not get into a room: " +
                                          *party.session(1).LastJoinError()));
  EXPECT_FALSE(party.core(1).IsRunning());
  EXPECT_EQ(party.dev(1).scenes().ActiveSceneName(), "MainMenu");
  // The right code still lets it in.
  EXPECT_TRUE(party.EnterRoom(1, {.kind = RoomPlan::Kind::JoinByCode, .code = party.session(0).SessionCode()}));
  EXPECT_TRUE(party.WaitPlayersReady());
}

TEST(LocalParty, EveryDeviceSignsInAndLoadsItsOwnProfileThroughItsStartScene) {
  auto backend = std::make_shared<server::embedded::EmbeddedBackend>();
  LocalParty party({.players = 3, .backend = backend});
  ASSERT_TRUE(party.WaitInitialized());
  std::set<std::string> players;
  for (std::size_t i = 0; i < party.size(); ++i) {
    EXPECT_TRUE(party.profile(i).IsReady()) << "device " << i;
    EXPECT_EQ(&party.session(i), party.On(i, [] { return multiplayer::SessionManager::Instance(); }));
    players.insert(party.On(i, [] { return services::AuthenticationManager::PlayerId(); }).value_or(""));
    // The new player's record is in the one shared backend.
    EXPECT_TRUE(party.Run([&] { return party.online(i)->cloud.StoredText("PlayerWalletV1").has_value(); }, 1));
  }
  EXPECT_EQ(players.size(), 3u) << "an account each";
  EXPECT_EQ(party.backend(), backend);
  // The long-lived objects stay through the networked load of "Game".
  ASSERT_TRUE(party.StartAll());
  EXPECT_TRUE(party.profile(2).IsReady());
  EXPECT_EQ(party.dev(2).scenes().ActiveSceneName(), "Game");
}

TEST(LocalParty, WithStartScreensEveryDeviceReachesTheMenuAndThenItsMatchByQuickPlay) {
  LocalParty party({.players = 2, .startScreen = true});
  ASSERT_TRUE(party.WaitInitialized());
  for (std::size_t i = 0; i < party.size(); ++i)
    EXPECT_EQ(party.dev(i).scenes().ActiveSceneName(), "MainMenu") << "device " << i;
  // The first finds no open room and opens one; the second finds it.
  ASSERT_TRUE(party.GatherInRoom({.kind = RoomPlan::Kind::QuickPlay}));
  EXPECT_TRUE(party.session(0).IsHost());
  EXPECT_EQ(party.session(1).SessionCode(), party.session(0).SessionCode());
  for (std::size_t i = 0; i < party.size(); ++i)
    EXPECT_EQ(party.dev(i).scenes().ActiveSceneName(), "Game") << "device " << i;
}

}  // namespace
}  // namespace hummbox::scenes
