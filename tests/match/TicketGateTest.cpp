// The match start through the host's start button: the room lock, the ticket gate on every
// device, the spend, and the notice and exit when a device has no ticket or leaves.
#include <gtest/gtest.h>

#include <string>

#include "match/ImitorGameManager.h"
#include "match/ImitorUIManager.h"
#include "tests/support/GameParty.h"

namespace hummbox::match {
namespace {

using testing::GameParty;

ImitorUIManager* Hud(GameParty& p, std::size_t i) {
  return p.dev(i).FindObjectOfType<ImitorUIManager>();
}

// Goes through the host's HUD button, so the button's link to the start is covered as well; other
// tests call StartGame directly.
void PressStart(GameParty& p) {
  p.On(0, [&] { Hud(p, 0)->startGameButton->Press(); });
}

// Follows a start that succeeds. Each device pays from its own profile, and the room stays locked
// while the match runs.
TEST(TicketGate, EveryDeviceWithATicketSpendsOneAndTheMatchStartsInALockedRoom) {
  GameParty p(3);
  for (std::size_t i = 0; i < 3; ++i) p.LoadProfile(i, {.PlayerTickets = 2});
  ASSERT_TRUE(p.StartWithPlayers());
  ASSERT_TRUE(p.StartMatch());
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The spend is waited for device by device, as the clients may pay some frames after the host
    // has started.
    ASSERT_TRUE(p.Run([&] { return p.profile(i).PlayerTickets() == 1; }));
  }
  EXPECT_TRUE(p.session(0).IsMatchLocked());
  ASSERT_TRUE(p.RunUntilState(ImitorGameState::RoundStart, 5));
  EXPECT_FALSE(p.On(0, [&] { return p.controller(0)->CanLocalPlayerStartGame(); }));

  // A second press while the match runs asks nobody again.
  p.On(0, [&] { p.controller(0)->StartGame(); });
  p.Frames(5);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(p.profile(i).PlayerTickets(), 1);
}

// Both calls come before any frame is stepped, so the second meets a gate that is still open. A
// second gate would charge twice and leave 1 ticket of the 3.
TEST(TicketGate, TwoQuickPressesRunOneGate) {
  GameParty p(2);
  for (std::size_t i = 0; i < 2; ++i) p.LoadProfile(i, {.PlayerTickets = 3});
  ASSERT_TRUE(p.StartWithPlayers());
  p.Frames(2);
  p.On(0, [&] {
    p.controller(0)->StartGame();
    p.controller(0)->StartGame();
  });
  ASSERT_TRUE(p.Run([&] { return p.controller(0)->GameStarted(); }));
  p.Frames(5);
  for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(p.profile(i).PlayerTickets(), 2);
}

// One way for the gate to fail. A profile that has not loaded counts as having no ticket, so both
// kinds share the same test and the same notice.
struct Refusal {
  const char* name;
  std::size_t device;  // the device without a ticket
  bool loaded;         // false: its profile never finished loading
};

class TicketGateRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(TicketGateRefusal, ShowsTheNoticeEverywhereThenTheHostExitsAfterTheNoticeTime) {
  const Refusal& c = GetParam();
  GameParty p(3);
  // The refused device gets a profile with 0 tickets, or none at all when its profile is not to be
  // loaded; the others get 2, so they could pay.
  for (std::size_t i = 0; i < 3; ++i)
    if (i != c.device || c.loaded) p.LoadProfile(i, {.PlayerTickets = i == c.device ? 0 : 2});
  ASSERT_TRUE(p.StartWithPlayers());
  // Waits until the host is allowed to start, so that the press reaches the ticket gate and is not
  // turned down earlier for another reason.
  ASSERT_TRUE(p.Run([&] { return p.On(0, [&] { return p.controller(0)->CanLocalPlayerStartGame(); }); }));
  PressStart(p);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The notice must appear on the devices that do have a ticket too, not only on the one that
    // caused it.
    ASSERT_TRUE(p.Run([&] { return Hud(p, i) && Hud(p, i)->noTicketsPopupShown(); }));
    EXPECT_EQ(Hud(p, i)->noTicketsMessage(), ImitorUIManager::kNoTicketsText);
  }
  EXPECT_TRUE(
      p.dev(0).log().Contains("[ImitorGameManager] Game start cancelled. One or more players do not have a ticket."));
  // The notice stays for its 3 s before the host leaves.
  p.Run([] { return false; }, 2.5);
  EXPECT_EQ(p.dev(0).scenes().ActiveSceneName(), "Game");
  // With 2.5 s already gone, the exit is due about half a second into this wait.
  ASSERT_TRUE(p.Run([&] { return p.dev(0).scenes().ActiveSceneName() == "MainMenu"; }, 3));
  EXPECT_FALSE(p.core(0).IsRunning());
  // Nobody paid for a match that never began.
  for (std::size_t i = 0; i < 3; ++i) {
    // The refused device is left out because it never had the 2 tickets the others must still
    // hold.
    if (i != c.device) {
      EXPECT_EQ(p.profile(i).PlayerTickets(), 2);
    }
  }
}

// Covers the host itself, a client with no tickets and a client whose profile is not loaded, as
// the host's own answer counts like anyone else's.
INSTANTIATE_TEST_SUITE_P(Devices, TicketGateRefusal,
                         ::testing::Values(Refusal{"HostHasNone", 0, true}, Refusal{"ClientHasNone", 2, true},
                                           Refusal{"ClientProfileNotLoaded", 1, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// An answer that can no longer come has to fail the gate, not leave it waiting. The remaining
// devices see the notice, the host leaves, and nobody who stayed has paid.
TEST(TicketGate, ADeviceLeavingDuringTheGateFailsIt) {
  GameParty p(3);
  for (std::size_t i = 0; i < 3; ++i) p.LoadProfile(i, {.PlayerTickets = 2});
  ASSERT_TRUE(p.StartWithPlayers());
  ASSERT_TRUE(p.Run([&] { return p.On(0, [&] { return p.controller(0)->CanLocalPlayerStartGame(); }); }));
  PressStart(p);
  // Once the host has asked it (after the room's lock), before its answer can count.
  ASSERT_TRUE(p.Run([&] { return p.On(0, [&] { return p.controller(0)->TicketValidationClients().count(2) > 0; }); }));
  p.Drop(2);
  ASSERT_TRUE(p.Run([&] { return Hud(p, 1)->noTicketsPopupShown(); }));
  ASSERT_TRUE(p.Run([&] { return p.dev(0).scenes().ActiveSceneName() == "MainMenu"; }, 5));
  EXPECT_EQ(p.profile(0).PlayerTickets(), 2);
  EXPECT_EQ(p.profile(1).PlayerTickets(), 2);
}

// Both refusals come before the gate: a client may not start at all, and the host not when alone.
// The host is left as it was, with no validation running and the room unlocked.
TEST(TicketGate, TooFewPlayersWhenPressedOnlyWarns) {
  GameParty p(2);
  for (std::size_t i = 0; i < 2; ++i) p.LoadProfile(i, {});
  ASSERT_TRUE(p.StartAll());
  p.On(1, [&] { p.controller(1)->StartGame(); });
  EXPECT_TRUE(p.dev(1).log().Contains("[ImitorGameManager] Only the host can start the game."));
  // The client leaves after everyone has joined, so the host's count has to drop from 2 to 1
  // before the start is tried.
  p.On(1, [&] { p.core(1).Shutdown(); });
  ASSERT_TRUE(p.Run([&] { return p.controller(0)->PlayerCount() == 1; }));
  EXPECT_FALSE(p.On(0, [&] { return p.controller(0)->CanLocalPlayerStartGame(); }));
  p.On(0, [&] { p.controller(0)->StartGame(); });
  EXPECT_TRUE(p.dev(0).log().Contains("[ImitorGameManager] Need at least 2 players. Current: 1"));
  EXPECT_FALSE(p.controller(0)->IsTicketValidationInProgress());
  EXPECT_FALSE(p.session(0).IsMatchLocked());
}

}  // namespace
}  // namespace hummbox::match
