// Room operations of the room controller on a local party over the in-process backend: the status
// texts of create, join by code and quick play (joined, created, retried, failed), the gate, the
// players spawned through the pending queue, a leave cancelling an operation, the lock against
// late joiners, and a member that loses its host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Text.h"
#include "platform/net/NetObject.h"
#include "scenes/LocalParty.h"

namespace hummbox::multiplayer {
namespace {

using Room = std::shared_ptr<sessions::Room>;

class RoomOperations : public ::testing::Test {
 protected:
  explicit RoomOperations(int players = 3) : party({.players = players}) {
    for (std::size_t i = 0; i < party.size(); ++i) {
      statuses.emplace_back();
      party.session(i).SessionStatusChanged.Subscribe(
          [this, i](const std::string& text, bool) { statuses[i].push_back(text); });
    }
  }
  void SetUp() override { ASSERT_TRUE(party.WaitInitialized()); }

  SessionManager& session(std::size_t i) { return party.session(i); }
  // Runs device i's operation to its end, in real time (quick play searches for 1 s of it).
  Room Settle(std::size_t i, engine::Task<Room> task) {
    EXPECT_TRUE(party.WaitReal([&] { return task.IsCompleted(); }, 30)) << "device " << i;
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << "an operation's task never fails";
    return task.IsCompletedSuccessfully() ? task.Result() : nullptr;
  }
  Room Create(std::size_t i, std::string name = {}, std::int32_t capacity = 4) {
    return Settle(i, party.On(i, [&] { return session(i).CreateSession(name, capacity, true); }));
  }
  Room Join(std::size_t i, std::string code) {
    return Settle(i, party.On(i, [&] { return session(i).JoinSessionByCode(code); }));
  }
  Room QuickPlay(std::size_t i) {
    return Settle(i, party.On(i, [&] { return session(i).JoinRandomPublicSession(); }));
  }
  server::embedded::ServiceHooks& roomHooks(std::size_t i) { return party.online(i)->rooms.Hooks(); }
  std::vector<std::string> TakeStatuses(std::size_t i) { return std::exchange(statuses[i], {}); }

  scenes::LocalParty party;
  std::vector<std::vector<std::string>> statuses;
};

using Strings = std::vector<std::string>;

TEST_F(RoomOperations, CreateAndJoinByCodeBringEveryoneIntoTheGameWithTheirPlayers) {
  Room room = Create(0, "  Friday night  ", 3);
  ASSERT_NE(room, nullptr) << session(0).LastJoinError().value_or("");
  EXPECT_EQ(TakeStatuses(0),
            (Strings{"Creating private room...", "Loading game scene...", "Opening private room...", "Room ready."}));
  EXPECT_EQ(room->Name(), "Friday night");
  EXPECT_TRUE(session(0).IsHost());
  EXPECT_TRUE(session(0).IsInSession());
  EXPECT_EQ(session(0).MaxPlayers(), 3);
  EXPECT_EQ(session(0).SessionCode(), room->Code());
  EXPECT_FALSE(room->IsLocked());
  EXPECT_TRUE(room->IsPrivate()) << "a private room stays hidden once opened";
  EXPECT_EQ(room->Properties().at(SessionManager::QuickPlayPropertyKey).value, "0");
  EXPECT_EQ(room->Properties().at(SessionManager::VersionPropertyKey).value, session(0).VersionCodeText());
  EXPECT_EQ(room->Properties().at(SessionManager::RoomInstancePropertyKey).value.size(), 32u);

  // The code as a player types it: blanks around, lower case.
  std::string typed = "  " + engine::text::ToLowerAscii(room->Code()) + " ";
  Room joined = Join(1, typed);
  ASSERT_NE(joined, nullptr) << session(1).LastJoinError().value_or("");
  EXPECT_EQ(TakeStatuses(1), (Strings{"Joining room by code...", "Room ready."}));
  EXPECT_FALSE(session(1).IsHost());
  EXPECT_EQ(session(1).SessionCode(), room->Code());
  EXPECT_EQ(party.dev(1).scenes().ActiveSceneName(), "Game");

  ASSERT_TRUE(party.Run([&] { return party.player(1, party.id(1)) && party.player(1, 0); }, 5));
  EXPECT_EQ(party.player(0, 0)->PlayerIndex(), 0);
  EXPECT_EQ(party.player(0, 0)->PlayerName(), SessionManager::GetLocalPlayerName());
  EXPECT_EQ(party.player(0, party.id(1))->PlayerIndex(), 1);

  // The gate: nothing while in a room, and the last error stays as it was.
  auto again = party.On(1, [&] { return session(1).JoinRandomPublicSession(); });
  EXPECT_TRUE(again.IsCompleted());
  EXPECT_EQ(again.Result(), nullptr);
  EXPECT_TRUE(TakeStatuses(1).empty());
  EXPECT_FALSE(session(1).LastJoinError().has_value());
}

TEST_F(RoomOperations, AFailedOperationLeavesNothingBehindAndKeepsItsText) {
  struct Case {
    const char* what;
    std::function<engine::Task<Room>(SessionManager&)> run;
    std::string error;
  };
  std::vector<Case> cases = {
      {"capacity 1", [](SessionManager& s) { return s.CreateSession("", 1, true); }, "Rooms support 2 to 4 players."},
      {"capacity 5", [](SessionManager& s) { return s.CreateSession("", 5, true); }, "Rooms support 2 to 4 players."},
      {"blank code", [](SessionManager& s) { return s.JoinSessionByCode("   "); }, "Enter a room code."},
      {"unknown code", [](SessionManager& s) { return s.JoinSessionByCode("zzzzzz"); },
       sessions::RoomErrorMessage(sessions::RoomErrorCode::RoomNotFound)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Room room = Settle(1, party.On(1, [&] { return c.run(session(1)); }));
    EXPECT_EQ(room, nullptr);
    EXPECT_EQ(session(1).LastJoinError().value_or(""), c.error);
    Strings seen = TakeStatuses(1);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(Strings(seen.end() - 3, seen.end()), (Strings{"Leaving room...", "", c.error}));
    EXPECT_FALSE(session(1).IsInSession());
    EXPECT_FALSE(session(1).IsSessionBusy());
    EXPECT_FALSE(party.core(1).IsRunning());
    EXPECT_EQ(party.dev(1).scenes().ActiveSceneName(), "MainMenu");
  }
  EXPECT_EQ(roomHooks(1).BodiesOf("JoinRoomByCode").size(), 1u) << "a blank code never reaches the service";
}

TEST_F(RoomOperations, QuickPlayJoinsAnOpenPublicRoomOrCreatesOne) {
  Room created = QuickPlay(0);
  ASSERT_NE(created, nullptr) << session(0).LastJoinError().value_or("");
  EXPECT_EQ(TakeStatuses(0), (Strings{"Searching for public rooms...", "Loading game scene...",
                                      "Publishing public room...", "Room ready."}));
  EXPECT_FALSE(created->IsPrivate());
  EXPECT_EQ(created->Name(), "Hummbox Room");

  Room joined = QuickPlay(1);
  ASSERT_NE(joined, nullptr) << session(1).LastJoinError().value_or("");
  EXPECT_EQ(joined->Id(), created->Id());
  EXPECT_EQ(TakeStatuses(1), (Strings{"Searching for public rooms...", "Room ready."}));
  auto listed = party.On(2, [&] { return session(2).GetPublicSessions(); });
  ASSERT_TRUE(party.WaitReal([&] { return listed.IsCompleted(); }, 10));
  ASSERT_EQ(listed.Result().size(), 1u);
  EXPECT_EQ(listed.Result()[0].id, created->Id());
}

TEST_F(RoomOperations, QuickPlayRetriesServiceFailuresAndGivesUpAfterThreeAttempts) {
  roomHooks(0).FailNext("MatchOrCreateRoom", 2);
  ASSERT_NE(QuickPlay(0), nullptr) << session(0).LastJoinError().value_or("");
  Strings seen = TakeStatuses(0);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Room unavailable. Searching again (2/3)..."), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Room unavailable. Searching again (3/3)..."), seen.end());
  EXPECT_EQ(seen.back(), "Room ready.");
  EXPECT_TRUE(party.dev(0).log().ContainsPrefix("[SessionManager] Quick Play attempt 1/3 failed: "));
  EXPECT_TRUE(party.dev(0).log().ContainsPrefix("[SessionManager] Quick Play attempt 2/3 failed: "));

  roomHooks(1).FailNext("MatchOrCreateRoom", 3);
  EXPECT_EQ(QuickPlay(1), nullptr);
  EXPECT_EQ(roomHooks(1).CountOf("MatchOrCreateRoom"), 3u);
  ASSERT_TRUE(session(1).LastJoinError().has_value());
  EXPECT_EQ(TakeStatuses(1).back(), *session(1).LastJoinError());
  EXPECT_FALSE(party.core(1).IsRunning());
}

TEST_F(RoomOperations, ALeaveDuringAnOperationCancelsItAndStillClosesTheRoom) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  roomHooks(1).HoldNext("JoinRoomByCode");
  auto join = party.On(1, [&] { return session(1).JoinSessionByCode(room->Code()); });
  party.StepFrame();
  EXPECT_TRUE(session(1).IsSessionBusy());
  auto leave = party.On(1, [&] { return session(1).LeaveSession(); });
  roomHooks(1).ReleaseHeld();
  EXPECT_EQ(Settle(1, join), nullptr);
  ASSERT_TRUE(party.Run([&] { return leave.IsCompleted(); }, 5));
  EXPECT_EQ(session(1).LastJoinError().value_or(""), "Joining cancelled.");
  Strings seen = TakeStatuses(1);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Joining cancelled."), seen.end());
  EXPECT_TRUE(party.dev(1).log().Lines(engine::LogLevel::Error).empty()) << "a cancellation is no error";
  EXPECT_TRUE(party.Run([&] { return party.core(0).ConnectedIds().size() == 1 && room->PlayerCount() <= 2; }, 5));
  EXPECT_FALSE(party.core(1).IsRunning());
}

TEST_F(RoomOperations, ALockedRoomTurnsJoinersAwayUntilUnlocked) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  auto lock = party.On(0, [&] { return session(0).LockSessionForMatchAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return lock.IsCompleted(); }, 5));
  EXPECT_TRUE(lock.Result());
  EXPECT_TRUE(session(0).IsMatchLocked());
  EXPECT_EQ(Join(1, room->Code()), nullptr);
  EXPECT_EQ(session(1).LastJoinError().value_or(""), sessions::RoomErrorMessage(sessions::RoomErrorCode::RoomLocked));

  auto unlock = party.On(0, [&] { return session(0).UnlockSessionForLobbyAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return unlock.IsCompleted(); }, 5));
  EXPECT_TRUE(unlock.Result());
  EXPECT_NE(Join(1, room->Code()), nullptr) << session(1).LastJoinError().value_or("");
  // A member may neither lock nor unlock.
  auto memberLock = party.On(1, [&] { return session(1).LockSessionForMatchAsync(); });
  EXPECT_FALSE(memberLock.Result());
}

TEST_F(RoomOperations, ALockStandsAtOnceAndStaysWhenItsSaveFails) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  ASSERT_NE(Join(1, room->Code()), nullptr);
  // The save fails: the service still lists the room as open, but the host keeps its lock.
  roomHooks(0).FailNext("SaveRoom", 1);
  auto lock = party.On(0, [&] { return session(0).LockSessionForMatchAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return lock.IsCompleted(); }, 5));
  EXPECT_FALSE(lock.Result());
  EXPECT_EQ(session(0).LastJoinError().value_or(""), "Could not lock the room. Leave and create another room.");
  EXPECT_TRUE(session(0).IsMatchLocked());

  // A late joiner gets through the service but not past the host; those at the lock stay.
  EXPECT_EQ(Join(2, room->Code()), nullptr);
  EXPECT_TRUE(session(2).LastJoinError().has_value());
  EXPECT_FALSE(party.core(2).IsRunning());
  EXPECT_TRUE(party.core(1).IsConnected());
  EXPECT_TRUE(session(1).IsInSession());
  EXPECT_EQ(party.core(0).ConnectedIds().size(), 2u);
}

TEST_F(RoomOperations, AJoinerWhoseHostDropsItWhileJoiningFailsAndReturnsToTheMenu) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  // From now on the host's player objects cannot be spawned: the joiner is disconnected.
  session(0).m_PlayerPrefab =
      std::make_shared<const engine::Prefab>(engine::Prefab{"Stranger", [](engine::GameObject& root) {
                                                              root.AddComponent<net::NetObject>();
                                                              root.AddComponent<match::ImitorPlayer>();
                                                            }});
  EXPECT_EQ(Join(1, room->Code()), nullptr);
  EXPECT_EQ(session(1).LastJoinError().value_or(""), "Host disconnected while joining.");
  EXPECT_EQ(party.dev(1).scenes().ActiveSceneName(), "MainMenu");
  EXPECT_TRUE(session(0).IsInSession()) << "the host stays in its room";
}

TEST_F(RoomOperations, WhenTheHostLeavesItsMembersReturnToTheMenu) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  ASSERT_NE(Join(1, room->Code()), nullptr);
  ASSERT_NE(Join(2, room->Code()), nullptr);
  auto leave = party.On(0, [&] { return session(0).LeaveSession(); });
  ASSERT_TRUE(party.WaitReal([&] { return leave.IsCompleted(); }, 5));
  EXPECT_EQ(party.dev(0).scenes().ActiveSceneName(), "MainMenu");
  for (std::size_t i = 1; i < 3; ++i) {
    EXPECT_TRUE(party.WaitReal([&] { return !session(i).IsInSession() && !session(i).IsSessionBusy(); }, 5))
        << "device " << i;
    EXPECT_TRUE(party.Run([&] { return party.dev(i).scenes().ActiveSceneName() == "MainMenu"; }, 2));
    EXPECT_FALSE(party.core(i).IsRunning());
  }
  // The room is gone: its code finds nothing.
  EXPECT_EQ(Join(1, room->Code()), nullptr);
}

}  // namespace
}  // namespace hummbox::multiplayer
