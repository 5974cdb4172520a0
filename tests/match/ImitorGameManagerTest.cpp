// The match controller over the loopback network in the "Game" scene: spawn slots, the sound
// theme, the state timer, the once-after-spawn notifications, disconnects and the ticket answers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "match/ImitorGameManager.h"
#include "match/ImitorUIManager.h"
#include "scenes/GameAssets.h"
#include "scenes/GameScene.h"
#include "services/AudioManager.h"
#include "tests/support/GameParty.h"

namespace hummbox::match {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::GameParty;

// Subscribes to the controller as the HUD does, from the scene's own construction.
class EventProbe : public engine::Component {
 public:
  std::vector<ImitorGameState> states;
  std::vector<std::int32_t> rounds, themes;

 protected:
  // Instance() is used without a null check, so the controller has to exist before the probe
  // wakes. The handlers capture this and are never removed, so the probe must stay alive while the
  // controller can raise events.
  void Awake() override {
    auto* manager = ImitorGameManager::Instance();
    manager->StateChanged.Subscribe([this](ImitorGameState s) { states.push_back(s); });
    manager->RoundChanged.Subscribe([this](std::int32_t r) { rounds.push_back(r); });
    manager->SoundThemeChanged.Subscribe([this](std::int32_t t) { themes.push_back(t); });
  }
};

// The scene is built first because it creates the controller that the probe subscribes to; the
// probe is then in place before the controller spawns on the network, so it hears the first
// notifications.
void GameWithProbe(engine::Device& device) {
  scenes::BuildGameScene(device);
  device.CreateObject("Probe")->AddComponent<EventProbe>();
}

EventProbe* Probe(GameParty& p, std::size_t i) { return p.dev(i).FindObjectOfType<EventProbe>(); }

TEST(ImitorGameManager, SpawnSlotsTakeTheLowestFreeSetPointAndStayWhileConnected) {
  GameParty p(6);
  ASSERT_TRUE(p.StartAll());
  ImitorGameManager* host = p.controller(0);
  // Asking is what assigns: a connected client without a slot gets the lowest free one, so the
  // numbers below follow the order of the questions and not the client ids. Client 2 asks first
  // and gets 0, client 0 then gets 1.
  auto slot = [&](net::ClientId id) { return p.On(0, [&] { return host->GetPlayerIndexForClient(id); }); };

  EXPECT_EQ(slot(99), -1);  // not connected: nothing assigned
  EXPECT_EQ(slot(2), 0);
  EXPECT_EQ(slot(0), 1);
  EXPECT_EQ(slot(2), 0);  // asked again: the same slot
  EXPECT_EQ(slot(1), 2);
  EXPECT_EQ(slot(3), 3);
  EXPECT_EQ(slot(4), -1);  // a fifth player: no point left
  EXPECT_TRUE(p.dev(0).log().Contains("[ImitorGameManager] No free spawn point for client 4."));
  EXPECT_EQ(p.On(0, [&] { return host->GetSpawnPoint(3); })->name(), "SpawnPoint 4");
  EXPECT_EQ(p.On(1, [&] { return p.controller(1)->GetPlayerIndexForClient(1); }), -1);  // clients keep no slots

  p.Drop(2);  // client id 2 held slot 0
  // The slot is freed when the host notices the departure, so the test waits for the host's own
  // count of five before asking again.
  ASSERT_TRUE(p.Run([&] { return p.core(0).ConnectedIds().size() == 5; }));
  EXPECT_TRUE(p.dev(0).log().Contains("[ImitorGameManager] Player disconnected: 2. Remaining players: 5"));
  // The earlier refusal of client 4 is not remembered. It now takes the freed slot 0, which leaves
  // nothing for client 5.
  EXPECT_EQ(slot(4), 0);
  EXPECT_EQ(slot(5), -1);
}

TEST(ImitorGameManager, UnsetSpawnPointsAreSkipped) {
  GameParty p(3);
  ASSERT_TRUE(p.StartAll());
  ImitorGameManager* host = p.controller(0);
  // With positions 0 and 2 empty, the usable slots are 1 and 3. Slot numbers stay positions in the
  // full list and are not renumbered, and the third client is refused although the list has four
  // entries.
  p.On(0, [&] {
    host->spawnPoints[0] = nullptr;
    host->spawnPoints[2] = nullptr;
    EXPECT_EQ(host->GetPlayerIndexForClient(0), 1);
    EXPECT_EQ(host->GetPlayerIndexForClient(1), 3);
    EXPECT_EQ(host->GetPlayerIndexForClient(2), -1);
    EXPECT_EQ(host->GetSpawnPoint(2), nullptr);
  });
}

class SoundThemeTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use host
  // without checking it.
  void SetUp() override {
    ASSERT_TRUE(p.StartAll());
    host = p.controller(0);
  }
  // The same runtime list on every device; categories with sounds where `valid` says so.
  void UseCategories(std::vector<bool> valid) {
    for (std::size_t i = 0; i < p.size(); ++i)
      p.On(i, [&] {
        auto list = std::make_shared<services::SoundCategoryList>();
        auto& builtIn = scenes::GameAssets::Of(p.dev(i)).soundLibrary().soundCategoryDataList;
        // Position c holds category value c + 1, so positions start at 0 and categories at 1. A
        // category counts as having no sounds when its only clip is null; the modulo reuses
        // built-in sounds when more categories are asked for than exist.
        for (std::size_t c = 0; c < valid.size(); ++c) {
          auto clips = std::make_shared<services::SoundClipList>();
          clips->emplace_back(valid[c] ? builtIn[c % builtIn.size()].GetSound(0) : nullptr);
          list->emplace_back(static_cast<services::SoundCategory>(c + 1), clips);
        }
        p.controller(i)->soundCategory->SetRuntimeCategories(list);
      });
  }
  std::int32_t Select(std::int32_t current, std::int32_t direction) {
    return p.On(0, [&] {
      // The index is written straight into the network variable, so a test can start from a place
      // the arrows would not choose, such as -1 or a category without sounds.
      host->networkSelectedSoundCategoryIndex = current;
      host->SelectSoundTheme(direction);
      return host->SelectedSoundCategoryIndex();
    });
  }

  GameParty p{2, GameWithProbe};
  ImitorGameManager* host = nullptr;
};

TEST_F(SoundThemeTest, ArrowsStepThroughValidCategoriesAndWrap) {
  UseCategories({false, true, false, true});  // valid positions 1 and 3
  // The step moves through the list of valid positions, here 1 and 3, not through raw indexes.
  // From 3 both directions reach 1. A start outside that list goes to its first entry: -1 does so
  // in both directions, and 2 by +1 gives 1 where a raw step would give 3.
  struct Case {
    std::int32_t current, direction, expected;
  } cases[] = {{3, +1, 1}, {3, -1, 1}, {1, +1, 3}, {1, -1, 3}, {-1, +1, 1}, {-1, -1, 1}, {2, +1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(Select(c.current, c.direction), c.expected) << c.current << " by " << c.direction;
  EXPECT_EQ(p.On(0, [&] { return host->SoundThemeCount(); }), 2);

  // Clients hear of the change, in position and by name.
  p.On(0, [&] { host->networkSelectedSoundCategoryIndex = 1; host->SelectNextSoundTheme(); });
  ASSERT_TRUE(p.Run([&] { return p.controller(1)->SelectedSoundCategoryIndex() == 3; }));
  EXPECT_EQ(Probe(p, 1)->themes.back(), 3);
  EXPECT_EQ(p.controller(1)->SelectedSoundCategory(), services::SoundCategory::memes);
  EXPECT_TRUE(p.dev(1).log().Contains("[ImitorGameManager] Sound theme changed: memes"));
}

TEST_F(SoundThemeTest, ArrowsChangeNothingWhereTheyMayNot) {
  UseCategories({true});
  // The host already chose a theme when it spawned, so its event list is not empty; the test
  // compares counts instead.
  std::size_t events = Probe(p, 0)->themes.size();
  EXPECT_EQ(Select(0, +1), 0);  // one valid category: it stays, with no change event
  EXPECT_EQ(Select(0, -1), 0);
  EXPECT_EQ(Probe(p, 0)->themes.size(), events);

  UseCategories({true, true});
  p.On(1, [&] { p.controller(1)->SelectNextSoundTheme(); });  // on a client
  EXPECT_FALSE(p.On(1, [&] { return p.controller(1)->CanChangeSoundTheme(); }));
  p.On(0, [&] { host->ChangeStateServer(ImitorGameState::RoundStart); });
  EXPECT_FALSE(p.On(0, [&] { return host->CanChangeSoundTheme(); }));
  EXPECT_EQ(Select(0, +1), 0);  // outside the lobby

  // Back in the lobby, the next refusal has to come from the lack of valid categories and not from
  // the match state.
  p.On(0, [&] { host->ChangeStateServer(ImitorGameState::Lobby); });
  UseCategories({false, false});
  EXPECT_EQ(p.On(0, [&] { return host->SoundThemeCount(); }), 0);
  EXPECT_EQ(Select(-1, +1), -1);  // no valid category
  EXPECT_EQ(p.controller(0)->SelectedSoundCategory(), services::SoundCategory::none);
  p.Frames(3);
  EXPECT_EQ(p.controller(1)->SelectedSoundCategoryIndex(), -1);
}

TEST(ImitorGameManager, LateSpawningClientAnnouncesWhatItFindsOnce) {
  GameParty p(3, GameWithProbe);
  ASSERT_TRUE(p.StartHost());
  ASSERT_TRUE(p.LoadGame());
  ASSERT_TRUE(p.StartClient(1));
  ASSERT_TRUE(p.WaitJoined(1));
  // The host's own spawn: Lobby and round 0 once, and the theme its write chose.
  EXPECT_THAT(Probe(p, 0)->states, ElementsAre(ImitorGameState::Lobby));
  EXPECT_THAT(Probe(p, 0)->rounds, ElementsAre(0));
  EXPECT_THAT(Probe(p, 0)->themes, ElementsAre(0));
  EXPECT_THAT(Probe(p, 1)->themes, IsEmpty());  // a client's snapshot is no change

  p.On(0, [&] {
    p.controller(0)->networkRound = 2;
    p.controller(0)->ChangeStateServer(ImitorGameState::Recording);
  });
  ASSERT_TRUE(p.StartClient(2));
  ASSERT_TRUE(p.WaitJoined(2));
  // The extra frames give a second, unwanted announcement time to show up, so the exact lists and
  // counts below prove once and not just at least once.
  p.Frames(5);
  EXPECT_THAT(Probe(p, 2)->states, ElementsAre(ImitorGameState::Recording));
  EXPECT_THAT(Probe(p, 2)->rounds, ElementsAre(2));
  EXPECT_EQ(p.dev(2).log().Count("[ImitorGameManager] State: Recording | Round: 2"), 1u);
  EXPECT_EQ(p.dev(2).log().Count("[ImitorGameManager] Round: 2"), 1u);
  // The client that saw the changes happen saw each once, in order.
  EXPECT_THAT(Probe(p, 1)->states, ElementsAre(ImitorGameState::Lobby, ImitorGameState::Recording));
  EXPECT_THAT(Probe(p, 1)->rounds, ElementsAre(0, 2));
}

TEST(ImitorGameManager, RemainingStateTimeCountsDownOnTheSharedClockAndNeverGoesNegative) {
  GameParty p(2);
  ASSERT_TRUE(p.StartAll());
  p.On(0, [&] {
    // The end time is a point on the server clock, not a duration. Each device works out the
    // remainder from its own reading of that clock, so the value is sent once and no countdown has
    // to be replicated.
    p.controller(0)->networkStateEndTime = static_cast<float>(p.core(0).ServerTime()) + 2.0f;
    p.controller(0)->ChangeStateServer(ImitorGameState::RoundStart);
  });
  ASSERT_TRUE(p.Run([&] { return p.controller(1)->CurrentState() == ImitorGameState::RoundStart; }));
  float early = p.On(1, [&] { return p.controller(1)->RemainingStateTime(); });
  EXPECT_GT(early, 1.0f);
  EXPECT_LE(early, 2.0f);
  p.party().StepSeconds(3);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(p.On(i, [&] { return p.controller(i)->RemainingStateTime(); }), 0.0f);

  // Every ordered comparison with NaN is false, so a plain test for a negative remainder would let
  // it through; the result has to be 0 all the same.
  p.On(0, [&] { p.controller(0)->networkStateEndTime = std::numeric_limits<float>::quiet_NaN(); });
  EXPECT_EQ(p.On(0, [&] { return p.controller(0)->RemainingStateTime(); }), 0.0f);

  // Without a running network there is no clock to count against.
  engine::Device offline;
  engine::DeviceScope scope(offline);
  scenes::BuildGameScene(offline);
  auto* manager = offline.FindObjectOfType<ImitorGameManager>();
  EXPECT_EQ(manager->RemainingStateTime(), 0.0f);
  EXPECT_EQ(manager->PlayerCount(), 0);
  EXPECT_THAT(manager->GetPlayers(), IsEmpty());
}

TEST(ImitorGameManager, TicketAnswersCountOnceAndALeaverCountsAsFailed) {
  GameParty p(4);
  p.LoadProfile(0, {.PlayerTickets = 3});
  p.LoadProfile(1, {.PlayerTickets = 0});
  p.LoadProfile(2, {.PlayerTickets = 1});
  p.LoadProfile(3, {.PlayerTickets = 1});
  ASSERT_TRUE(p.StartAll());
  ImitorGameManager* host = p.controller(0);

  // An answer nobody asked for is not counted.
  p.On(2, [&] { p.controller(2)->ReportTicketValidationServerRpc(false); });
  p.Frames(3);
  EXPECT_FALSE(p.dev(0).log().ContainsPrefix("[ImitorGameManager] Client 2"));

  ASSERT_TRUE(p.On(0, [&] { return host->BeginTicketValidationServer(); }));
  // Client 3 owns a ticket, so it appears among the failed clients only because it left. Without
  // that rule the host would wait for its answer and AllTicketAnswersIn would stay false.
  p.Drop(3);  // leaves before its answer arrives
  ASSERT_TRUE(p.Run([&] { return host->AllTicketAnswersIn(); }));
  EXPECT_EQ(host->TicketValidationFailedClients(), (std::set<net::ClientId>{1, 3}));
  EXPECT_TRUE(p.dev(0).log().Contains("[ImitorGameManager] Client 1 does not have a ticket."));
  EXPECT_TRUE(p.dev(0).log().Contains("[ImitorGameManager] Player disconnected: 3. Remaining players: 3"));

  // Spending: one ticket each where there is one; a failure is logged and the match goes on.
  p.On(0, [&] { host->ConsumeGameTicketClientRpc(); });
  ASSERT_TRUE(p.Run([&] { return p.profile(2).PlayerTickets() == 0; }));
  EXPECT_EQ(p.profile(0).PlayerTickets(), 2);
  EXPECT_TRUE(p.dev(1).log().Contains("[ImitorGameManager] Failed to consume the game ticket."));

  // Too few to start: nobody is asked.
  p.On(0, [&] { host->minimumPlayersToStart = 4; });
  // Three devices are still connected against a minimum of four, and a refused start must leave no
  // validation running.
  EXPECT_FALSE(p.On(0, [&] { return host->BeginTicketValidationServer(); }));
  EXPECT_FALSE(host->IsTicketValidationInProgress());
}

TEST(ImitorGameManager, HudNoticesReachEveryDeviceAndOnlyFromTheHost) {
  GameParty p(3);
  ASSERT_TRUE(p.StartAll());
  auto hud = [&](std::size_t i) { return p.dev(i).FindObjectOfType<ImitorUIManager>(); };
  p.On(1, [&] { p.controller(1)->ShowNotEnoughTicketsClientRpc(); });  // a client's call does nothing
  p.Frames(3);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_FALSE(hud(i)->noTicketsPopupShown());

  p.On(0, [&] {
    p.controller(0)->ShowNotEnoughTicketsClientRpc();
    p.controller(0)->ShowRestartingClientRpc();
  });
  ASSERT_TRUE(p.Run([&] { return hud(2)->statusText() == "Restarting game..."; }));
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(hud(i)->noTicketsMessage(),
              "One or more players do not have enough tickets to start. Everyone will return to the main menu.");

  // A peer without a HUD shows nothing and logs nothing.
  p.On(2, [&] { p.dev(2).Destroy(&hud(2)->gameObject()); });
  p.Frames(1);
  p.dev(2).log().Clear();
  p.On(0, [&] { p.controller(0)->ShowRestartingClientRpc(); });
  p.Frames(3);
  EXPECT_THAT(p.dev(2).log().Lines(engine::LogLevel::Error), IsEmpty());
}

TEST(ImitorGameManager, OneControllerPerDeviceAndDespawnForgetsIt) {
  GameParty p(2);
  ASSERT_TRUE(p.StartAll());
  ImitorGameManager* first = p.controller(0);
  p.On(0, [&] {
    auto* extra = p.dev(0).CreateObject("Second");
    extra->AddComponent<ImitorGameManager>();
    EXPECT_EQ(ImitorGameManager::Instance(), first);
  });
  // The duplicate is removed together with its object, and the test gives that a frame to happen
  // before looking the name up.
  p.Frames(1);
  EXPECT_EQ(p.dev(0).FindObjectByName("Second"), nullptr);

  p.On(1, [&] { p.core(1).Shutdown(); });
  ASSERT_TRUE(p.Run([&] { return !p.core(1).IsRunning(); }));
  // The lookup runs on each device in turn because the instance is kept per device: the client's
  // is cleared by its shutdown while the host's is unaffected.
  EXPECT_EQ(p.On(1, [] { return ImitorGameManager::Instance(); }), nullptr);
  EXPECT_EQ(p.On(0, [] { return ImitorGameManager::Instance(); }), first);
}

TEST(ImitorGameManager, TheRecordingCuePlaysOnceOnEveryDevicesEffectsSource) {
  GameParty p(2);
  ASSERT_TRUE(p.StartWithPlayers());
  p.UseReferenceSounds({1, 1, 1, 1, 1});
  p.StartMatch();
  for (std::size_t i = 0; i < p.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(p.Run([&] { return p.recorder(i)->CurrentState() == ImitorRecordingState::Countdown; }, 30));
    services::AudioManager* audio = p.On(i, [] { return services::AudioManager::Instance(); });
    ASSERT_NE(audio, nullptr);
    // The count covers sounds still playing, so it is read as soon as the countdown is seen. Zero
    // would mean this device missed the cue, and two that it played twice.
    EXPECT_EQ(audio->m_SFXSource->activeOneShotCount(), 1);
  }
}

}  // namespace
}  // namespace hummbox::match
