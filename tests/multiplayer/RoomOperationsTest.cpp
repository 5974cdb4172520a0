// Room operations of the room controller on a local party over the in-process backend: the status
// texts of create, join by code and quick play (joined, created, retried with its pauses, a failed
// room passed over, failed), the network set-up checked first, the gate, the players spawned through
// the pending queue (a joiner waiting for a free slot), the readiness deadline, a peer of another
// protocol version or sound pack, the player count following joins and leaves, a leave cancelling an
// operation, the lock against late joiners (kept when an unlock's answer is lost), the reopening when
// too few remain, a restart refused while busy, a member that loses its host, and a controller
// destroyed while its lock, unlock or leave waits on the service.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/Text.h"
#include "platform/net/NetObject.h"
#include "scenes/LocalParty.h"
#include "scenes/StartScene.h"
#include "server/embedded/EmbeddedRelay.h"
#include "tests/support/OnlinePhone.h"

namespace hummbox::multiplayer {
namespace {

using Room = std::shared_ptr<sessions::Room>;

// Fixture for a local party in which each device runs its own room controller. A helper starts an
// operation on its device through party.On, then Settle drives it to its end. A null room means
// that the operation failed, and the reason is then read from LastJoinError. Status texts are
// recorded per device from construction on, so a test can compare the whole sequence that a player
// would have seen.
class RoomOperations : public ::testing::Test {
 protected:
  explicit RoomOperations(int players = 3) : party({.players = players}) {
    for (std::size_t i = 0; i < party.size(); ++i) {
      // The lists of device i are added before its handler is subscribed, because the handler
      // indexes all three by i.
      statuses.emplace_back();
      searchTimes.emplace_back();
      pauseTimes.emplace_back();
      party.session(i).SessionStatusChanged.Subscribe([this, i](const std::string& text, bool) {
        statuses[i].push_back(text);
        // Searches and pauses are stamped with the same device clock, so one can be subtracted
        // from the other. Three attempts give three search times and two pause times, as the first
        // search has no pause before it.
        double now = party.dev(i).time().RealtimeNow();
        if (text == "Searching for public rooms...") searchTimes[i].push_back(now);
        if (text.starts_with("Room unavailable. Searching again")) pauseTimes[i].push_back(now);
      });
    }
  }
  // A fatal failure in SetUp keeps the test body from running, so the tests may take every device
  // as initialized.
  void SetUp() override { ASSERT_TRUE(party.WaitInitialized()); }

  SessionManager& session(std::size_t i) { return party.session(i); }
  // Runs device i's operation to its end, in real time (quick play searches for 1 s of it).
  Room Settle(std::size_t i, engine::Task<Room> task) {
    // EXPECT is used because ASSERT macros only compile in functions that return void. A task that
    // hangs or fails gives null, just as a refused operation does, so a caller's null check covers
    // all three.
    EXPECT_TRUE(party.WaitReal([&] { return task.IsCompleted(); }, 30)) << "device " << i;
    EXPECT_TRUE(task.IsCompletedSuccessfully()) << "an operation's task never fails";
    return task.IsCompletedSuccessfully() ? task.Result() : nullptr;
  }
  // Makes a private room, as the last argument of CreateSession is true. Public rooms come from
  // QuickPlay or CreatePublicSession.
  Room Create(std::size_t i, std::string name = {}, std::int32_t capacity = 4) {
    return Settle(i, party.On(i, [&] { return session(i).CreateSession(name, capacity, true); }));
  }
  Room Join(std::size_t i, std::string code) {
    return Settle(i, party.On(i, [&] { return session(i).JoinSessionByCode(code); }));
  }
  Room QuickPlay(std::size_t i) {
    return Settle(i, party.On(i, [&] { return session(i).JoinRandomPublicSession(); }));
  }
  // Device 0 creates a room and device 1 joins it by its code.
  void CreateAndJoin(Room& room) {
    // The room goes out through a parameter because the ASSERT macros need a void function. A
    // fatal failure here ends only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    room = Create(0);
    ASSERT_NE(room, nullptr);
    ASSERT_NE(Join(1, room->Code()), nullptr);
  }
  // The same, then the host may start the match.
  void CreateJoinAndWaitUntilTheHostMayStart(Room& room) {
    ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
    // A completed join does not yet mean that the host may start, so the host's match controller
    // is asked until it agrees.
    ASSERT_TRUE(
        party.Run([&] { return party.On(0, [&] { return party.controller(0)->CanLocalPlayerStartGame(); }); }, 5));
  }
  // The host presses start and its lock's save is held while the only member leaves; the save
  // is still held on return.
  void StartWhileTheOnlyMemberLeaves(Room& room) {
    ASSERT_NO_FATAL_FAILURE(CreateJoinAndWaitUntilTheHostMayStart(room));
    // The hold has to be in place before StartGame, whose lock would otherwise send its save at
    // once. With the save held, the member can leave between the press and the lock's
    // confirmation.
    roomHooks(0).HoldNext("SaveRoom");
    party.On(0, [&] { party.controller(0)->StartGame(); });
    party.On(1, [&] { session(1).LeaveSession(); });
    // The one id that remains is the host's own, so the host has already noticed the leave when
    // this returns. The caller then decides with ReleaseHeld when the lock goes through.
    ASSERT_TRUE(party.WaitReal([&] { return party.core(0).ConnectedIds().size() == 1; }, 5));
  }
  // Each device has its own hooks, so a failure, a hold or a call count set up for one device does
  // not touch the calls of another.
  server::embedded::ServiceHooks& roomHooks(std::size_t i) { return party.online(i)->rooms.Hooks(); }
  // Hands over the texts and leaves an empty list, so the next check sees only what came after
  // this one. The recorded search and pause times are not cleared.
  std::vector<std::string> TakeStatuses(std::size_t i) { return std::exchange(statuses[i], {}); }

  scenes::LocalParty party;
  std::vector<std::vector<std::string>> statuses;
  // When (device i's real-time clock) each quick-play search began, and each pause before a new one.
  std::vector<std::vector<double>> searchTimes, pauseTimes;
  // How long device i paused before its search `k` (from 1).
  double PauseBefore(std::size_t i, std::size_t k) { return searchTimes[i].at(k) - pauseTimes[i].at(k - 1); }
};

using Strings = std::vector<std::string>;

// A player template built from `build`, named "Stranger": the networking layer was never told of
// it, so even with both components it cannot be spawned.
std::shared_ptr<const engine::Prefab> Stranger(std::function<void(engine::GameObject&)> build) {
  // The fixed name lets a test look for objects left over from this template.
  return std::make_shared<const engine::Prefab>(engine::Prefab{"Stranger", std::move(build)});
}
// Carries both components that the set-up check asks for. A template built with it therefore
// passes that check, and the failure shows only when the host tries to spawn a player from it.
void NetworkedPlayer(engine::GameObject& root) {
  root.AddComponent<net::NetObject>();
  root.AddComponent<match::ImitorPlayer>();
}

TEST_F(RoomOperations, CreateAndJoinByCodeBringEveryoneIntoTheGameWithTheirPlayers) {
  // The blanks around the name must be trimmed. The capacity 3 differs from the helper's default
  // 4, so MaxPlayers below shows that the value asked for was carried through.
  Room room = Create(0, "  Friday night  ", 3);
  ASSERT_NE(room, nullptr) << session(0).LastJoinError().value_or("");
  // The whole sequence is compared, so an extra or missing text fails too. The order also shows
  // that the game scene is loaded before the private room is opened.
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

  // The first argument is the device that looks and the second the id of the player's owner, where
  // 0 is the host. The joiner must see its own player as well as the host's before the indices are
  // compared.
  ASSERT_TRUE(party.Run([&] { return party.player(1, party.id(1)) && party.player(1, 0); }, 5));
  EXPECT_EQ(party.player(0, 0)->PlayerIndex(), 0);
  EXPECT_EQ(party.player(0, 0)->PlayerName(), SessionManager::GetLocalPlayerName());
  // Indices follow the slots: the host holds 0 and the first joiner gets 1.
  EXPECT_EQ(party.player(0, party.id(1))->PlayerIndex(), 1);

  // The gate: nothing while in a room, and the last error stays as it was.
  auto again = party.On(1, [&] { return session(1).JoinRandomPublicSession(); });
  // No frame is stepped in between: a refused call hands back a task that is already completed,
  // with a null room and no status text.
  EXPECT_TRUE(again.IsCompleted());
  EXPECT_EQ(again.Result(), nullptr);
  EXPECT_TRUE(TakeStatuses(1).empty());
  EXPECT_FALSE(session(1).LastJoinError().has_value());
}

TEST_F(RoomOperations, ThePlayerCountFollowsJoinsAndLeavesOnTheHostAndOnAMember) {
  ASSERT_NE(Create(0), nullptr) << session(0).LastJoinError().value_or("");
  EXPECT_EQ(session(0).PlayerCount(), 1);
  const std::string code = session(0).SessionCode();
  // Host and member learn of a change separately, so both counts are polled until they are right
  // in the same moment. Checking one after the other could pass on values that never held
  // together.
  auto counts = [&](int host, int member) {
    return party.Run([&] { return session(0).PlayerCount() == host && session(1).PlayerCount() == member; }, 5);
  };
  ASSERT_NE(Join(1, code), nullptr) << session(1).LastJoinError().value_or("");
  EXPECT_TRUE(counts(2, 2)) << session(0).PlayerCount() << " " << session(1).PlayerCount();
  ASSERT_NE(Join(2, code), nullptr) << session(2).LastJoinError().value_or("");
  EXPECT_TRUE(counts(3, 3)) << session(0).PlayerCount() << " " << session(1).PlayerCount();

  // Device 2 leaves and device 1 stays, so the member's count has to fall through someone else's
  // leave, not its own.
  engine::Task<void> leaving = party.On(2, [&] { return session(2).LeaveSession(); });
  ASSERT_TRUE(party.WaitReal([&] { return leaving.IsCompleted(); }, 10));
  EXPECT_TRUE(counts(2, 2)) << session(0).PlayerCount() << " " << session(1).PlayerCount();
  EXPECT_EQ(session(2).PlayerCount(), 0) << "outside a room";
}

// The cases run one after another on the same device, so each also shows that the failure before
// it left the controller ready for a new operation.
TEST_F(RoomOperations, AFailedOperationLeavesNothingBehindAndKeepsItsText) {
  struct Case {
    const char* what;
    std::function<engine::Task<Room>(SessionManager&)> run;
    std::string error;
  };
  // The capacities 1 and 5 lie just outside the allowed 2 to 4. Of the two codes only the unknown
  // one is sent, which is the single JoinRoomByCode request counted after the loop.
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
    // This has to be fatal: with fewer than three texts, seen.end() - 3 below would point before
    // the start of the list.
    ASSERT_GE(seen.size(), 3u);
    // Only the last three texts are compared, since the ones before them depend on how far each
    // case got. The clean-up ends with an empty text and the error is shown after it, so the error
    // is what stays on the screen.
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
  // A device that is matched into a room shows neither the loading nor the publishing text, as
  // those belong to making one.
  EXPECT_EQ(TakeStatuses(1), (Strings{"Searching for public rooms...", "Room ready."}));
  // The list is asked for by a device outside the room. A single entry shows that the second quick
  // play opened no room of its own.
  auto listed = party.On(2, [&] { return session(2).GetPublicSessions(); });
  ASSERT_TRUE(party.WaitReal([&] { return listed.IsCompleted(); }, 10));
  ASSERT_EQ(listed.Result().size(), 1u);
  EXPECT_EQ(listed.Result()[0].id, created->Id());
}

TEST_F(RoomOperations, QuickPlayRetriesServiceFailuresAndGivesUpAfterThreeAttempts) {
  // Two failures use up attempts 1 and 2, so the third and last attempt is the one that succeeds.
  roomHooks(0).FailNext("MatchOrCreateRoom", 2);
  ASSERT_NE(QuickPlay(0), nullptr) << session(0).LastJoinError().value_or("");
  Strings seen = TakeStatuses(0);
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Room unavailable. Searching again (2/3)..."), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Room unavailable. Searching again (3/3)..."), seen.end());
  EXPECT_EQ(seen.back(), "Room ready.");
  // A refusing service is given more time before each new try: 1 s, then 2 s, plus a little.
  ASSERT_EQ(searchTimes[0].size(), 3u);
  EXPECT_GE(PauseBefore(0, 1), 1.0);
  EXPECT_GE(PauseBefore(0, 2), 2.0);
  EXPECT_TRUE(party.dev(0).log().ContainsPrefix("[SessionManager] Quick Play attempt 1/3 failed: "));
  EXPECT_TRUE(party.dev(0).log().ContainsPrefix("[SessionManager] Quick Play attempt 2/3 failed: "));

  // Three failures use up every attempt. The count of exactly three calls shows that no fourth one
  // is made, and the last status text is then the error itself.
  roomHooks(1).FailNext("MatchOrCreateRoom", 3);
  EXPECT_EQ(QuickPlay(1), nullptr);
  EXPECT_EQ(roomHooks(1).CountOf("MatchOrCreateRoom"), 3u);
  ASSERT_TRUE(session(1).LastJoinError().has_value());
  EXPECT_EQ(TakeStatuses(1).back(), *session(1).LastJoinError());
  EXPECT_FALSE(party.core(1).IsRunning());
}

TEST_F(RoomOperations, QuickPlayRetriesAReadinessTimeOutAfterAShortWait) {
  // This device's own rooms never bring a match controller, so it never stands ready.
  party.core(0).Scenes()->hooks.skipSceneObjects = true;
  // Five seconds is the shortest readiness wait the controller keeps to, so this makes the test as
  // quick as it can be. Three attempts take about 3 x 5 = 15 s plus their pauses, which fits into
  // the 30 s of Settle.
  session(0).m_GameSceneReadyTimeout = 5;
  EXPECT_EQ(QuickPlay(0), nullptr);
  EXPECT_EQ(roomHooks(0).CountOf("MatchOrCreateRoom"), 3u);
  EXPECT_TRUE(party.dev(0).log().ContainsPrefix(
      "[SessionManager] Quick Play attempt 1/3 failed: Joined the room, but the network scene or the player"));
  ASSERT_EQ(searchTimes[0].size(), 3u);
  // The pause has only a lower bound here. It is 0.15 s, against the 1 s and 2 s that are checked
  // when the service itself refuses.
  EXPECT_GE(PauseBefore(0, 1), 0.15);
  EXPECT_GE(PauseBefore(0, 2), 0.15);
}

TEST_F(RoomOperations, QuickPlayPassesOverARoomThatFailedAndMakesItsOwn) {
  // This room is made with the proper template, so the host's own player is spawned. Only those
  // who join after the swap below meet the template that cannot be spawned.
  Room broken = QuickPlay(0);
  ASSERT_NE(broken, nullptr);
  // Whoever joins this room now is dropped by its host while joining.
  session(0).m_PlayerPrefab = Stranger(NetworkedPlayer);
  // The first attempt is matched into the broken room and dropped by its host. The second passes
  // that room over and finds no other, so device 1 ends up as host of a new one after two calls to
  // the service.
  Room room = QuickPlay(1);
  ASSERT_NE(room, nullptr) << session(1).LastJoinError().value_or("");
  EXPECT_NE(room->Id(), broken->Id());
  EXPECT_TRUE(session(1).IsHost());
  EXPECT_EQ(roomHooks(1).CountOf("MatchOrCreateRoom"), 2u);
  EXPECT_TRUE(
      party.dev(1).log().Contains("[SessionManager] Quick Play attempt 1/3 failed: Host disconnected while joining."));
}

TEST_F(RoomOperations, AJoinByCodeIntoARoomOfAnotherSoundPackFailsAndLeavesIt) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  // The host's sound pack differs from the joiner's: the sound indices would not agree.
  auto save = party.On(0, [&] {
    // The joiner compares this property with its own version text. With "pack-2" appended the two
    // differ, although the protocol version of both devices is the same.
    room->HostControls().SetProperty(SessionManager::VersionPropertyKey,
                                     sessions::RoomProperty{session(0).VersionCodeText() + "pack-2",
                                                            sessions::Visibility::Public, sessions::IndexSlot::Slot1});
    return room->HostControls().SaveAsync();
  });
  // The join may begin only once the save is through, as device 1 could otherwise still read the
  // old version text and be let in.
  ASSERT_TRUE(party.WaitReal([&] { return save.IsCompleted(); }, 5));
  ASSERT_TRUE(save.IsCompletedSuccessfully());
  EXPECT_EQ(Join(1, room->Code()), nullptr);
  EXPECT_EQ(session(1).LastJoinError().value_or(""),
            "Room version differs. All players need the same build and sound library.");
  EXPECT_FALSE(party.core(1).IsRunning());
  EXPECT_EQ(party.dev(1).scenes().ActiveSceneName(), "MainMenu");
  // The host's list is back to its own id, so the failed joiner has really left and is not just
  // back in its menu.
  EXPECT_TRUE(party.Run([&] { return party.core(0).ConnectedIds().size() == 1; }, 5));
}

TEST_F(RoomOperations, AJoinerWithoutAFreeSlotWaitsForOneAndGetsItsPlayerOnceAnotherLeaves) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  // Only the two slots taken: the third joiner has to wait for one.
  party.On(0, [&] { party.controller(0)->spawnPoints.resize(2); });
  // Without a player the joiner is not ready, and its deadline keeps running while it waits.
  // Twenty seconds outlast both the 2 s watch below and the other member's leave.
  session(2).m_GameSceneReadyTimeout = 20;
  auto join = party.On(2, [&] { return session(2).JoinSessionByCode(room->Code()); });
  // Three ids show that device 2 is already connected, so the only thing its join can still be
  // waiting for is a slot.
  ASSERT_TRUE(party.Run([&] { return party.core(0).ConnectedIds().size() == 3; }, 5));
  // Run gives false when its time passes without the predicate coming true, so this states that
  // the join is still open after 2 s.
  EXPECT_FALSE(party.Run([&] { return join.IsCompleted(); }, 2));
  EXPECT_EQ(party.player(0, party.id(2)), nullptr);

  party.On(1, [&] { session(1).LeaveSession(); });
  // Settles the same task that has been waiting since before the leave. No second join is made.
  ASSERT_NE(Settle(2, join), nullptr) << session(2).LastJoinError().value_or("");
  ASSERT_NE(party.player(0, party.id(2)), nullptr);
  EXPECT_EQ(party.player(0, party.id(2))->PlayerIndex(), 1) << "the slot the leaver freed";
}

TEST_F(RoomOperations, ARoomOperationChecksTheNetworkSetUpFirstAndChangesNothingWhenItFails) {
  const std::string playerTemplate = "Set a player template with a NetObject and an ImitorPlayer.";
  struct Case {
    const char* what;
    std::function<void(SessionManager&, net::NetCore&)> breakIt;
    std::string error;
  };
  // Each case breaks a single setting and leaves the others valid, so the expected text can be
  // tied to that setting.
  std::vector<Case> cases = {
      {"scene sync off", [](SessionManager&, net::NetCore& n) { n.Config().sceneSync = false; },
       "Switch the networking layer's scene sync on in every build."},
      {"game scene not in the build", [](SessionManager& s, net::NetCore&) { s.m_GameSceneName = "Arena"; },
       "Add Game and MainMenu scenes to the build scene list."},
      {"menu scene not in the build", [](SessionManager& s, net::NetCore&) { s.m_MainMenuSceneName = "Lobby"; },
       "Add Game and MainMenu scenes to the build scene list."},
      {"no player template", [](SessionManager& s, net::NetCore&) { s.m_PlayerPrefab = nullptr; }, playerTemplate},
      {"template without NetObject",
       [](SessionManager& s, net::NetCore&) {
         s.m_PlayerPrefab = Stranger([](engine::GameObject& root) { root.AddComponent<match::ImitorPlayer>(); });
       },
       playerTemplate},
      {"template without ImitorPlayer",
       [](SessionManager& s, net::NetCore&) {
         s.m_PlayerPrefab = Stranger([](engine::GameObject& root) { root.AddComponent<net::NetObject>(); });
       },
       playerTemplate},
      {"template that fails to build",
       [](SessionManager& s, net::NetCore&) {
         // An exception from the template's builder must not escape from the operation. It counts
         // as a missing player template and gives the same text.
         s.m_PlayerPrefab = Stranger([](engine::GameObject&) { throw std::runtime_error("no mesh"); });
       },
       playerTemplate},
  };
  SessionManager& s = session(1);
  net::NetCore& core = party.core(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // This is a copy, not a reference, so it still holds the valid settings after breakIt has
    // changed the live configuration.
    const net::NetConfig before = core.Config();
    const auto playerTemplateBefore = s.m_PlayerPrefab;
    c.breakIt(s, core);
    // Starting a connection overwrites the version with the controller's own code. The odd value
    // 99 therefore works as a mark: if it is still there after the attempt, the check ended the
    // operation before the configuration was touched.
    core.Config().version = 99;
    EXPECT_EQ(Create(1), nullptr);
    EXPECT_EQ(s.LastJoinError().value_or(""), c.error);
    EXPECT_EQ(roomHooks(1).CountOf("CreateRoom"), 0u) << "no room is made";
    EXPECT_EQ(core.Config().version, 99) << "nothing is changed";
    EXPECT_EQ(party.dev(1).FindObjectByName("Stranger"), nullptr) << "the template looked at is gone";
    // Everything is put back, whichever setting the case broke, because the next case and the
    // final Create use the same device.
    core.Config() = before;
    s.m_GameSceneName = "Game";
    s.m_MainMenuSceneName = "MainMenu";
    s.m_PlayerPrefab = playerTemplateBefore;
  }
  // With valid settings the same controller makes a room at once, so none of the refused attempts
  // left it stuck.
  EXPECT_NE(Create(1), nullptr) << s.LastJoinError().value_or("");
}

TEST(RoomOperationsWithoutNetworking, FailWithTheirTextBeforeAnyRoomIsMade) {
  testing::OnlinePhone phone;  // signs in and loads a profile, but has no networking layer
  phone.On([&] {
    scenes::RegisterStartScene(phone.dev());
    phone.dev().scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
  });
  // The room controller comes with the start scene, so it can only be looked up after that scene
  // has been loaded above.
  SessionManager& session = *phone.On([] { return SessionManager::Instance(); });
  auto create = phone.On([&] { return session.CreateSession("", 4, true); });
  ASSERT_TRUE(phone.Settle(create, 10));
  EXPECT_EQ(create.Result(), nullptr);
  EXPECT_EQ(session.LastJoinError().value_or(""), "Add the networking manager (NetCore) to the device.");
  // The controller must notice the missing networking layer before it calls the service, otherwise
  // a room without a host would be left there.
  EXPECT_EQ(phone.online().rooms.Hooks().CountOf("CreateRoom"), 0u);
  EXPECT_FALSE(session.IsSessionBusy());
}

TEST_F(RoomOperations, ALeaveDuringAnOperationCancelsItAndStillClosesTheRoom) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  roomHooks(1).HoldNext("JoinRoomByCode");
  auto join = party.On(1, [&] { return session(1).JoinSessionByCode(room->Code()); });
  // One frame is stepped with the answer held back, so the leave below meets a join that is truly
  // under way.
  party.StepFrame();
  EXPECT_TRUE(session(1).IsSessionBusy());
  auto leave = party.On(1, [&] { return session(1).LeaveSession(); });
  // The answer is released only after the leave was asked for. The join thus learns about its room
  // when it has already been cancelled, and must still end without a room and without a running
  // network.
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
  // The joiner gets the same text as for a code that does not exist, so it does not learn that the
  // room is there but locked.
  EXPECT_EQ(session(1).LastJoinError().value_or(""), sessions::RoomErrorMessage(sessions::RoomErrorCode::RoomNotFound));

  auto unlock = party.On(0, [&] { return session(0).UnlockSessionForLobbyAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return unlock.IsCompleted(); }, 5));
  EXPECT_TRUE(unlock.Result());
  EXPECT_NE(Join(1, room->Code()), nullptr) << session(1).LastJoinError().value_or("");
  // A member may neither lock nor unlock.
  auto memberLock = party.On(1, [&] { return session(1).LockSessionForMatchAsync(); });
  // The result is read without waiting, since the refusal of a member completes at once and needs
  // no service call.
  EXPECT_FALSE(memberLock.Result());
}

TEST_F(RoomOperations, ALockedRoomOpensAgainOnlyOnceTheMatchIsBackInItsLobby) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  auto lock = party.On(0, [&] { return session(0).LockSessionForMatchAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return lock.IsCompleted(); }, 5));
  ASSERT_TRUE(lock.Result());
  // The state is set by hand in place of playing a match up to its voting. The unlock looks only
  // at this state, so that is enough to have it refused.
  party.On(0, [&] { party.controller(0)->networkState = match::ImitorGameState::Voting; });
  auto early = party.On(0, [&] { return session(0).UnlockSessionForLobbyAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return early.IsCompleted(); }, 5));
  // A refused unlock leaves the lock as it was. The same call succeeds below once the state is
  // Lobby again.
  EXPECT_FALSE(early.Result());
  EXPECT_TRUE(session(0).IsMatchLocked());

  party.On(0, [&] { party.controller(0)->networkState = match::ImitorGameState::Lobby; });
  auto unlock = party.On(0, [&] { return session(0).UnlockSessionForLobbyAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return unlock.IsCompleted(); }, 5));
  EXPECT_TRUE(unlock.Result());
  EXPECT_FALSE(session(0).IsMatchLocked());
}

TEST_F(RoomOperations, ALockStandsAtOnceAndStaysWhenItsSaveFails) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  // The save fails: the service still lists the room as open, but the host keeps its lock.
  roomHooks(0).FailNext("SaveRoom", 1);
  auto lock = party.On(0, [&] { return session(0).LockSessionForMatchAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return lock.IsCompleted(); }, 5));
  // The result tells whether the service confirmed the lock, not whether the host is locked. That
  // is why it is false here while IsMatchLocked is true.
  EXPECT_FALSE(lock.Result());
  EXPECT_EQ(session(0).LastJoinError().value_or(""), "Could not lock the room. Leave and create another room.");
  EXPECT_TRUE(session(0).IsMatchLocked());

  // A late joiner gets through the service but not past the host; those at the lock stay.
  EXPECT_EQ(Join(2, room->Code()), nullptr);
  EXPECT_TRUE(session(2).LastJoinError().has_value());
  EXPECT_FALSE(party.core(2).IsRunning());
  EXPECT_TRUE(party.core(1).IsConnected());
  EXPECT_TRUE(session(1).IsInSession());
  // The two ids are the host and device 1. The late joiner is gone, and the lock has cost the
  // member that was already there nothing.
  EXPECT_EQ(party.core(0).ConnectedIds().size(), 2u);
}

TEST_F(RoomOperations, AnUnlockWhoseAnswerIsLostKeepsTurningLateJoinersAway) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  auto lock = party.On(0, [&] { return session(0).LockSessionForMatchAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return lock.IsCompleted(); }, 5));
  ASSERT_TRUE(lock.Result());
  // The service reopens the room, but the host never hears so: it stays locked itself.
  roomHooks(0).LoseAnswerNext("SaveRoom", 1);
  auto unlock = party.On(0, [&] { return session(0).UnlockSessionForLobbyAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return unlock.IsCompleted(); }, 5));
  // To the host, a lost answer looks the same as a save that never happened. It reports failure
  // and keeps the stricter state, so the worst outcome is a late joiner that is turned away.
  EXPECT_FALSE(unlock.Result());
  EXPECT_EQ(session(0).LastJoinError().value_or(""), "Could not reopen the room. Returning to the menu.");
  EXPECT_TRUE(session(0).IsMatchLocked());
  EXPECT_EQ(Join(2, room->Code()), nullptr) << "let in by the service, turned away by the host";
  EXPECT_TRUE(party.core(1).IsConnected());
  EXPECT_EQ(party.core(0).ConnectedIds().size(), 2u);
}

TEST_F(RoomOperations, ARoomWhoseLockFailedToSaveIsHiddenAgainAndTheUnlockMakesItPublicOnceMore) {
  Room room = Settle(0, party.On(0, [&] { return session(0).CreatePublicSession(); }));
  ASSERT_NE(room, nullptr);
  ASSERT_NE(Join(1, room->Code()), nullptr);
  auto listedRooms = [&] {
    auto listed = party.On(2, [&] { return session(2).GetPublicSessions(); });
    EXPECT_TRUE(party.WaitReal([&] { return listed.IsCompleted(); }, 10));
    // 99 matches neither of the counts expected below, so a list that never arrives cannot pass
    // for an empty one.
    return listed.IsCompleted() ? listed.Result().size() : 99u;
  };
  roomHooks(0).FailNext("SaveRoom", 2);  // the lock and the first retry
  auto lock = party.On(0, [&] { return session(0).LockSessionForMatchAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return lock.IsCompleted(); }, 5));
  EXPECT_FALSE(lock.Result());
  EXPECT_EQ(listedRooms(), 1u) << "the failed save left the room listed";
  // The retries run by themselves in the background after the lock has returned. The test
  // therefore waits for the line that reports success, and looks at the list only then.
  ASSERT_TRUE(party.Run(
      [&] { return party.dev(0).log().Contains("[SessionManager] The locked room is hidden from searches again."); },
      6));
  EXPECT_TRUE(party.dev(0).log().ContainsPrefix("[SessionManager] Hiding the locked room failed (1/3): "));
  // The four saves are one from opening the public room, the failed one of the lock, the failed
  // first retry and the second retry that went through.
  EXPECT_EQ(roomHooks(0).CountOf("SaveRoom"), 4u);
  EXPECT_EQ(listedRooms(), 0u);
  EXPECT_TRUE(session(0).IsMatchLocked());

  auto unlock = party.On(0, [&] { return session(0).UnlockSessionForLobbyAsync(); });
  ASSERT_TRUE(party.WaitReal([&] { return unlock.IsCompleted(); }, 5));
  EXPECT_TRUE(unlock.Result());
  EXPECT_FALSE(room->IsPrivate());
  EXPECT_EQ(listedRooms(), 1u);
  // The predicate never comes true, so this just lets 7 s pass, longer than the 6 s allowed for
  // the retries above. A retry still pending would show up as a sixth save and hide the reopened
  // room again.
  party.Run([] { return false; }, 7);
  EXPECT_EQ(roomHooks(0).CountOf("SaveRoom"), 5u) << "no retry after the room was reopened";
}

// The service lets this joiner in and only the host's spawning fails, so the join ends through a
// lost connection and not through an answer of the service.
TEST_F(RoomOperations, AJoinerWhoseHostDropsItWhileJoiningFailsAndReturnsToTheMenu) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  // From now on the host's player objects cannot be spawned: the joiner is disconnected.
  session(0).m_PlayerPrefab = Stranger(NetworkedPlayer);
  EXPECT_EQ(Join(1, room->Code()), nullptr);
  EXPECT_EQ(session(1).LastJoinError().value_or(""), "Host disconnected while joining.");
  EXPECT_EQ(party.dev(1).scenes().ActiveSceneName(), "MainMenu");
  EXPECT_TRUE(session(0).IsInSession()) << "the host stays in its room";
}

TEST_F(RoomOperations, WhenTheHostLeavesItsMembersReturnToTheMenu) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  ASSERT_NE(Join(2, room->Code()), nullptr);
  auto leave = party.On(0, [&] { return session(0).LeaveSession(); });
  ASSERT_TRUE(party.WaitReal([&] { return leave.IsCompleted(); }, 5));
  EXPECT_EQ(party.dev(0).scenes().ActiveSceneName(), "MainMenu");
  for (std::size_t i = 1; i < 3; ++i) {
    // Both conditions are needed: a member's return to the menu is an operation of its own, and it
    // may still be busy when it no longer counts as in a room.
    EXPECT_TRUE(party.WaitReal([&] { return !session(i).IsInSession() && !session(i).IsSessionBusy(); }, 5))
        << "device " << i;
    EXPECT_TRUE(party.Run([&] { return party.dev(i).scenes().ActiveSceneName() == "MainMenu"; }, 2));
    EXPECT_FALSE(party.core(i).IsRunning());
  }
  // The room is gone: its code finds nothing.
  EXPECT_EQ(Join(1, room->Code()), nullptr);
}

TEST_F(RoomOperations, TheReadinessWaitCountsRealTimeAndLastsAtLeastFiveSeconds) {
  // The host's scene brings no match controller, so it never stands ready; a paused time scale
  // (as under an advertisement) must not stretch the wait.
  party.core(0).Scenes()->hooks.skipSceneObjects = true;
  // At time scale 0 the game time stands still, so a wait that counted it would never end.
  party.dev(0).time().SetTimeScale(0);
  struct Case {
    double designerSeconds, waitedSeconds;
  };
  // The first case is below the minimum and is raised from 2 s to 5 s. The second is above it and
  // is kept at 6 s.
  for (const Case& c : {Case{2, 5}, Case{6, 6}}) {
    SCOPED_TRACE(c.designerSeconds);
    session(0).m_GameSceneReadyTimeout = c.designerSeconds;
    auto create = party.On(0, [&] { return session(0).CreateSession("", 4, true); });
    // The wait is boxed in from both sides. For the 6 s case the operation must still be open
    // after 5.5 s and be over by 6.5 s.
    EXPECT_FALSE(party.Run([&] { return create.IsCompleted(); }, c.waitedSeconds - 0.5));
    ASSERT_TRUE(party.Run([&] { return create.IsCompleted(); }, 1.0));
    EXPECT_EQ(create.Result(), nullptr);
    EXPECT_TRUE(session(0).LastJoinError().value_or("").starts_with(
        "Joined the room, but the network scene or the player did not become ready."));
    EXPECT_FALSE(party.core(0).IsRunning());
    EXPECT_FALSE(session(0).IsInSession());
  }
}

TEST_F(RoomOperations, APeerOfAnotherProtocolVersionIsRefusedAndTheJoinFails) {
  Room room = Create(0);
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(party.core(0).Config().version, SessionManager::MultiplayerVersionCode);
  // Every connection sets the version code first, whatever the configuration held before.
  party.core(1).Config().version = 99;
  // The host is already running, so nothing sets its version again and the changed value stands.
  // Device 1 does set its own when it connects, which turns its 99 back into the right code and
  // leaves the host as the one that differs.
  party.core(0).Config().version = SessionManager::MultiplayerVersionCode + 1;  // a host of another build
  EXPECT_EQ(Join(1, room->Code()), nullptr);
  EXPECT_EQ(party.core(1).Config().version, SessionManager::MultiplayerVersionCode);
  EXPECT_EQ(session(1).LastJoinError().value_or(""), "Host disconnected while joining.");
  // The exact reason is kept by the networking layer, while the player sees the general text about
  // the host.
  EXPECT_EQ(party.core(1).LastDisconnectReason(), "Protocol version mismatch.");
  EXPECT_EQ(party.dev(1).scenes().ActiveSceneName(), "MainMenu");
  EXPECT_EQ(party.core(0).ConnectedIds().size(), 1u);
  EXPECT_TRUE(session(0).IsInSession());
}

TEST_F(RoomOperations, AHostClosedRoomIsLeftByMembersOnlyAndOnce) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  party.On(0, [&] { session(0).HandleHostClosedRoom(); });
  // Nothing is expected to happen, so the predicate never comes true and half a second simply
  // passes. A wrong leave would have time to show.
  party.Run([] { return false; }, 0.5);
  EXPECT_TRUE(session(0).IsInSession()) << "a host never leaves through this path";
  EXPECT_TRUE(party.core(0).IsRunning());

  // Both calls fall into the same frame, so the second one arrives while the first one's leave is
  // still under way. The single LeaveRoom call counted below shows that it starts nothing.
  party.On(1, [&] {
    session(1).HandleHostClosedRoom();
    session(1).HandleHostClosedRoom();
  });
  ASSERT_TRUE(party.WaitReal([&] { return !session(1).IsInSession() && !session(1).IsSessionBusy(); }, 5));
  EXPECT_EQ(party.dev(1).scenes().ActiveSceneName(), "MainMenu");
  EXPECT_EQ(roomHooks(1).CountOf("LeaveRoom"), 1u);
  EXPECT_TRUE(party.Run([&] { return party.core(0).ConnectedIds().size() == 1; }, 2));
  EXPECT_TRUE(session(0).IsInSession());
}

TEST_F(RoomOperations, TooFewLeftRightAfterTheLockReopensTheRoom) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(StartWhileTheOnlyMemberLeaves(room));
  // Lets the lock's save succeed. Only then does the match controller go on with the start and
  // find that the host is alone.
  roomHooks(0).ReleaseHeld();
  ASSERT_TRUE(party.WaitReal([&] { return !session(0).IsSessionBusy() && !room->IsLocked(); }, 5));
  EXPECT_TRUE(party.dev(0).log().Contains("[ImitorGameManager] Too few players remain to start. Reopening the room."));
  // The room's own lock flag was checked above. This is the controller's lock, which turns away
  // joiners at the host, and both have to be open before device 2 can get in.
  EXPECT_FALSE(session(0).IsMatchLocked());
  EXPECT_TRUE(session(0).IsInSession());
  EXPECT_EQ(party.controller(0)->CurrentState(), match::ImitorGameState::Lobby);
  // The reopened lobby takes a new player.
  EXPECT_NE(Join(2, room->Code()), nullptr) << session(2).LastJoinError().value_or("");
}

TEST_F(RoomOperations, TooFewLeftRightAfterTheLockLeavesWhenTheReopeningFails) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(StartWhileTheOnlyMemberLeaves(room));
  // The reopening's save fails.
  roomHooks(0).FailNext("SaveRoom", 1);
  // The lock's save was already waiting when the failure was set, so the failure hits the next
  // SaveRoom call, which is the reopening's. The lock itself still goes through.
  roomHooks(0).ReleaseHeld();
  ASSERT_TRUE(party.WaitReal([&] { return party.dev(0).scenes().ActiveSceneName() == "MainMenu"; }, 5));
  EXPECT_TRUE(party.dev(0).log().Contains("[ImitorGameManager] Too few players remain to start. Reopening the room."));
  EXPECT_TRUE(party.dev(0).log().Contains("[ImitorGameManager] Room reopening failed. Closing the session."));
  EXPECT_EQ(session(0).LastJoinError().value_or(""), "Could not reopen the room. Returning to the menu.");
  EXPECT_FALSE(session(0).IsInSession());
  EXPECT_FALSE(party.core(0).IsRunning());
  // A room that cannot be reopened is deleted on the way out. If it stayed, it would remain at the
  // service without a host.
  EXPECT_EQ(roomHooks(0).CountOf("DeleteRoom"), 1u);
}

// The room controller goes (its object destroyed) while its call waits on the service.
struct Destruction {
  // Serves as the suffix of the test's name and also picks the case that has to lock the room
  // first.
  const char* name;
  // The service call at which the operation is stopped. It must be one that the operation really
  // makes, or the wait for a held call runs out.
  const char* heldCall;
  // Starts the operation. A result of true means that the controller confirmed it, which must not
  // happen once it is destroyed.
  std::function<engine::Task<bool>(SessionManager&)> run;
};
// GoogleTest finds this overload through the type's namespace and prints the name. Without it, a
// failing case would be described by the raw bytes of the struct.
void PrintTo(const Destruction& d, std::ostream* os) {
  *os << d.name;
}

class RoomControllerDestroyed : public RoomOperations, public ::testing::WithParamInterface<Destruction> {};

TEST_P(RoomControllerDestroyed, ItsWaitingCallEndsAndNothingTouchesItAgain) {
  const Destruction& c = GetParam();
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  // Only a locked room can be unlocked. This lock has to finish before the hold is set, or its own
  // SaveRoom would be the call that is held.
  if (std::string(c.name) == "Unlock") {
    auto lock = party.On(0, [&] { return session(0).LockSessionForMatchAsync(); });
    ASSERT_TRUE(party.WaitReal([&] { return lock.IsCompleted(); }, 5));
  }
  roomHooks(0).HoldNext(c.heldCall);
  auto call = party.On(0, [&] { return c.run(session(0)); });
  // The controller may go only when the call has reached the service. If it were destroyed
  // earlier, there might be no waiting call to test.
  ASSERT_TRUE(party.WaitReal([&] { return roomHooks(0).HeldCount() == 1; }, 5));
  party.On(0, [&] { party.dev(0).Destroy(&session(0).gameObject()); });
  party.StepFrame();
  EXPECT_EQ(party.On(0, [] { return SessionManager::Instance(); }), nullptr);
  // The answer now arrives for a controller that no longer exists. The half second after it gives
  // whatever was waiting the time to resume and do harm.
  roomHooks(0).ReleaseHeld();
  party.Run([] { return false; }, 0.5);
  EXPECT_TRUE(call.IsCompleted());
  // The call may end as failed, as cancelled or with false. The order of the two conditions
  // matters, since Result is read only from a task that completed successfully.
  EXPECT_FALSE(call.IsCompletedSuccessfully() && call.Result()) << "a destroyed controller confirms nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Calls, RoomControllerDestroyed,
    ::testing::Values(Destruction{"Lock", "SaveRoom", [](SessionManager& s) { return s.LockSessionForMatchAsync(); }},
                      Destruction{"Unlock", "SaveRoom",
                                  [](SessionManager& s) { return s.UnlockSessionForLobbyAsync(); }},
                      Destruction{"Leave", "DeleteRoom",
                                  [](SessionManager& s) -> engine::Task<bool> {
                                    // LeaveSession gives no value, so this wrapper turns it into a
                                    // task of bool. The true after it is reached only if the leave
                                    // ends normally, which makes it comparable with the other two
                                    // calls.
                                    co_await s.LeaveSession();
                                    co_return true;
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomOperations, TheMatchControllerOutlivesARoomControllerThatGoesDuringItsLockOrUnlock) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateJoinAndWaitUntilTheHostMayStart(room));
  // The start's lock waits on its save; the room controller goes meanwhile.
  roomHooks(0).HoldNext("SaveRoom");
  // The match controller waits here for a lock that belongs to another object. When that object
  // goes, the wait has to end as not confirmed, or the start would stay in progress forever.
  party.On(0, [&] { party.controller(0)->StartGame(); });
  ASSERT_TRUE(party.WaitReal([&] { return roomHooks(0).HeldCount() == 1; }, 5));
  party.On(0, [&] { party.dev(0).Destroy(&session(0).gameObject()); });
  party.StepFrame();
  roomHooks(0).ReleaseHeld();
  // This flag covers the whole start attempt. Once it clears, the attempt is over, and the log
  // line and the Lobby state show that it was given up and not carried on.
  ASSERT_TRUE(party.Run([&] { return !party.controller(0)->IsTicketValidationInProgress(); }, 2));
  EXPECT_TRUE(party.dev(0).log().Contains("[ImitorGameManager] Start cancelled: session lock was not confirmed."));
  EXPECT_EQ(party.controller(0)->CurrentState(), match::ImitorGameState::Lobby);
  // With no room controller the restart is refused, and nothing more happens.
  party.On(0, [&] { party.controller(0)->RestartGame(); });
  EXPECT_FALSE(party.controller(0)->IsRestartInProgress());
}

TEST_F(RoomOperations, ARestartIsRefusedWhileTheRoomControllerIsBusy) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateJoinAndWaitUntilTheHostMayStart(room));
  roomHooks(0).HoldNext("SaveRoom");
  auto lock = party.On(0, [&] { return session(0).LockSessionForMatchAsync(); });
  // The room controller counts as busy while its save is held, so the restart pressed now falls
  // into that time.
  ASSERT_TRUE(party.WaitReal([&] { return roomHooks(0).HeldCount() == 1; }, 5));
  party.On(0, [&] { party.controller(0)->RestartGame(); });
  EXPECT_FALSE(party.controller(0)->IsRestartInProgress());
  roomHooks(0).ReleaseHeld();
  ASSERT_TRUE(party.WaitReal([&] { return lock.IsCompleted(); }, 5));
  party.On(0, [&] { party.controller(0)->RestartGame(); });
  EXPECT_TRUE(party.controller(0)->IsRestartInProgress()) << "once the lock is done, the restart goes ahead";
}

TEST_F(RoomOperations, AHostThatLosesItsRelayLinkLeavesAndTheRoomIsGoneForEveryone) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  // The link is cut at the relay, so the host does not ask to leave and has to find out by itself.
  // The member loses its host at the same moment, and the loop checks both in the same way.
  ASSERT_TRUE(party.backend()->Relay().DropHost(room->Id()));
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(party.WaitReal([&] { return !session(i).IsInSession() && !session(i).IsSessionBusy(); }, 5));
    EXPECT_TRUE(party.Run([&] { return party.dev(i).scenes().ActiveSceneName() == "MainMenu"; }, 2));
    EXPECT_FALSE(party.core(i).IsRunning());
  }
  EXPECT_TRUE(party.dev(0).log().ContainsPrefix("[SessionManager] The host's connection failed: "));
  // Nobody can match into or join what is left of it.
  EXPECT_EQ(Join(2, room->Code()), nullptr);
  auto listed = party.On(2, [&] { return session(2).GetPublicSessions(); });
  ASSERT_TRUE(party.WaitReal([&] { return listed.IsCompleted(); }, 10));
  EXPECT_TRUE(listed.Result().empty());
}

TEST_F(RoomOperations, AHostWhoseDeleteFailsStillEndsTheRoomAndASecondLeaveDoesNothingMore) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  roomHooks(0).FailNext("DeleteRoom", 1);
  auto leave = party.On(0, [&] { return session(0).LeaveSession(); });
  ASSERT_TRUE(party.WaitReal([&] { return leave.IsCompleted(); }, 5));
  // The failed service call is only logged. The leave still completes as a success, because the
  // device has to get out of the room whether or not the service answers.
  EXPECT_TRUE(leave.IsCompletedSuccessfully());
  EXPECT_TRUE(party.dev(0).log().ContainsPrefix("Service cleanup failed: "));
  EXPECT_FALSE(party.core(0).IsRunning());
  // The host's relay link has ended with its network, and the backend ends the room with it.
  ASSERT_TRUE(party.WaitReal([&] { return !session(1).IsInSession() && !session(1).IsSessionBusy(); }, 5));
  EXPECT_EQ(Join(2, room->Code()), nullptr);

  auto again = party.On(0, [&] { return session(0).LeaveSession(); });
  ASSERT_TRUE(party.WaitReal([&] { return again.IsCompleted(); }, 5));
  EXPECT_TRUE(again.IsCompletedSuccessfully());
  // The one call is the delete that failed. The second leave finds no room to end and sends
  // nothing, yet it also completes normally.
  EXPECT_EQ(roomHooks(0).CountOf("DeleteRoom"), 1u);
  EXPECT_EQ(party.dev(0).scenes().ActiveSceneName(), "MainMenu");
}

TEST_F(RoomOperations, AnExitWhoseLeaveFailsStillStopsTheNetworkAndReachesTheMenu) {
  Room room;
  ASSERT_NO_FATAL_FAILURE(CreateAndJoin(room));
  // The member receives its match controller from the host, and ExitGame is called on it below, so
  // it has to exist and be spawned first.
  ASSERT_TRUE(party.Run([&] { return party.controller(1) && party.controller(1)->IsSpawned(); }, 5));
  // The member's leave waits on the service, and its room controller goes meanwhile.
  roomHooks(1).HoldNext("LeaveRoom");
  party.On(1, [&] { party.controller(1)->ExitGame(); });
  ASSERT_TRUE(party.WaitReal([&] { return roomHooks(1).HeldCount() == 1; }, 5));
  // Destroying the room controller during its leave makes that leave fail, and the match
  // controller that waits for it has to finish the exit alone.
  party.On(1, [&] { party.dev(1).Destroy(&session(1).gameObject()); });
  party.StepFrame();
  roomHooks(1).ReleaseHeld();
  ASSERT_TRUE(party.Run([&] { return party.dev(1).scenes().ActiveSceneName() == "MainMenu"; }, 5));
  EXPECT_FALSE(party.core(1).IsRunning());
  EXPECT_TRUE(party.dev(1).log().ContainsPrefix("[ImitorGameManager] Leaving the session failed: "));
  // The stopped network is what tells the host that the member is gone, even though the leave
  // itself was never confirmed.
  EXPECT_TRUE(party.Run([&] { return party.core(0).ConnectedIds().size() == 1; }, 5));
}

}  // namespace
}  // namespace hummbox::multiplayer
