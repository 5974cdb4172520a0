// The room service over an in-memory room directory: the flag table, codes, quick match,
// host-only atomic saves, leave and liveness, relay admission, and the validation limits.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "server/rooms/RoomError.h"
#include "server/rooms/RoomService.h"
#include "server/rooms/SqliteRoomStore.h"

using namespace hummbox::server::rooms;
using namespace hummbox::sessions;

namespace {

// Fills a valid creation request whose three public properties each take an index slot. The
// isPrivate argument only sets quickPlay to "0" or "1"; Open is what turns that into the room's
// own privacy flag. The seat count also goes into Slot3, so Options(false, 3) can be told apart in
// a search by "id-3".
RoomCreateOptions Options(bool isPrivate = false, int maxPlayers = 4) {
  RoomCreateOptions o;
  o.name = "Hummbox Room";
  o.maxPlayers = maxPlayers;
  o.properties = {{"multiplayerVersion", {"6:3", Visibility::Public, IndexSlot::Slot1}},
                  {"quickPlay", {isPrivate ? "0" : "1", Visibility::Public, IndexSlot::Slot2}},
                  {"roomInstance", {"id-" + std::to_string(maxPlayers), Visibility::Public, IndexSlot::Slot3}}};
  o.playerProperties = {{"name", {"Ann", Visibility::Member}}};
  return o;
}

// Matches what Options(false) writes: the same version, quickPlay "1" and at least one free seat.
// A private room therefore fails on Slot2 as well as on its flag, and a full one fails on the seat
// count.
std::vector<RoomFilter> VersionFilters() {
  return {{FilterField::Slot1, FilterOp::Eq, "6:3"},
          {FilterField::Slot2, FilterOp::Eq, "1"},
          {FilterField::AvailableSlots, FilterOp::Ge, "1"}};
}

// Turns the expected RoomError into its code so a test can compare it. A call that does not throw
// is recorded as a failure, and ServiceUnavailable is returned because no test here expects that
// code. Other exceptions pass through to gtest.
RoomErrorCode Refusal(const std::function<void()>& call) {
  try {
    call();
  } catch (const RoomError& e) {
    // The text of a refusal must be the fixed message of its kind, so each refusal checked through
    // this helper checks the wording too.
    EXPECT_STREQ(e.what(), RoomErrorMessage(e.kind()));
    return e.kind();
  }
  ADD_FAILURE() << "no refusal";
  return RoomErrorCode::ServiceUnavailable;
}

class RoomServiceTest : public ::testing::Test {
 protected:
  RoomServiceTest() {
    service.OnChanged([this](const RoomChange& c) { changes.push_back(c); });
  }
  // A room created by `host` and opened the way the game's host opens it.
  RoomGrant Open(const std::string& host, RoomCreateOptions o = Options()) {
    // The returned grant is taken before the save, so its room still reads as locked and private.
    // Use it for the id, code, host and token, and call Get for the current flags.
    auto g = service.Create(host, o);
    RoomChanges open;
    open.isLocked = false;
    open.isPrivate = o.properties.at("quickPlay").value == "0";
    service.Save(host, g.room.id, open);
    return g;
  }

  // Declared before the service because members are built in order and the service is constructed
  // from the store. The database lives in memory and gtest builds a new fixture for each test, so
  // every test starts with no rooms.
  SqliteRoomStore store{":memory:"};
  std::int64_t now = 1000;
  // The clock counts milliseconds and moves on by one at each reading, so rooms created one after
  // another get different times and "oldest" has a clear answer.
  RoomService service{store, {}, [this] { return now++; }};
  std::vector<RoomChange> changes;
  // Shared by the joins of a test and without a password by default. A test that sets
  // join.password changes it for all its later joins.
  RoomJoinOptions join{std::nullopt, {{"name", {"Bob", Visibility::Member}}}};
};

TEST_F(RoomServiceTest, ANewRoomIsPrivateAndLockedWithItsCreatorAsHostUntilTheHostOpensIt) {
  auto g = service.Create("ann", Options());
  EXPECT_TRUE(g.isHost);
  EXPECT_TRUE(IsRoomCode(g.room.code)) << g.room.code;
  EXPECT_TRUE(g.room.isLocked);
  EXPECT_TRUE(g.room.isPrivate);
  EXPECT_EQ(g.room.hostPlayerId, "ann");
  EXPECT_EQ(g.room.PlayerCount(), 1);
  EXPECT_EQ(g.node, "local");
  // A locked room answers like an unknown code, so the caller does not learn that the room exists.
  EXPECT_EQ(Refusal([&] { service.JoinByCode("bob", g.room.code, join); }), RoomErrorCode::RoomNotFound);
  // The room's properties satisfy all three filters, so only its flags can keep it out of the
  // search and the match.
  EXPECT_TRUE(service.Query(VersionFilters()).empty());
  EXPECT_FALSE(service.TryMatch("bob", VersionFilters(), join));

  RoomChanges open;
  open.isLocked = false;
  open.isPrivate = false;
  EXPECT_FALSE(service.Save("ann", g.room.id, open).isLocked);
  auto joined = service.JoinByCode("bob", g.room.code, join);
  EXPECT_FALSE(joined.isHost);
  EXPECT_EQ(joined.room.PlayerCount(), 2);
  EXPECT_EQ(joined.room.members[1].properties.at("name").value, "Bob");
  EXPECT_NE(joined.relayToken, g.relayToken);
}

TEST_F(RoomServiceTest, TheFlagTableDecidesSearchMatchAndJoin) {
  // One row of the table: the room's state, then what is expected of it. listed is for Query,
  // matched is for TryMatch, and join is the refusal of a join by code, or nullopt when the join
  // succeeds.
  struct Case {
    const char* state;
    bool isPrivate, isLocked, password;
    int maxPlayers, extraMembers;
    bool listed, matched;
    std::optional<RoomErrorCode> join;
  };
  const Case cases[] = {
      {"open", false, false, false, 4, 0, true, true, std::nullopt},
      {"private", true, false, false, 4, 0, false, false, std::nullopt},
      {"locked", false, true, false, 4, 0, true, false, RoomErrorCode::RoomNotFound},  // told as a missing code
      {"password", false, false, true, 4, 0, true, false, RoomErrorCode::WrongPassword},
      {"full", false, false, false, 2, 1, false, false, RoomErrorCode::RoomFull},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    auto o = Options(c.isPrivate, c.maxPlayers);
    if (c.password) o.password = "secret-pass";
    auto g = Open(std::string("host-") + c.state, o);
    // Only the "full" row uses this: the host and the filler take both of its 2 seats, so the
    // filter for one free seat drops the room and a join by code gets RoomFull.
    if (c.extraMembers) service.JoinByCode("filler", g.room.code, join);
    // Locking has to come after the filler, since a locked room refuses joins by code.
    if (c.isLocked) {
      RoomChanges lock;
      lock.isLocked = true;
      service.Save(g.room.hostPlayerId, g.room.id, lock);
    }
    bool listed = false;
    for (auto& s : service.Query(VersionFilters())) {
      listed = listed || s.id == g.room.id;
      if (s.id == g.room.id) {
        EXPECT_EQ(s.isLocked, c.isLocked);
        EXPECT_EQ(s.hasPassword, c.password);
        EXPECT_EQ(s.publicProperties.at("roomInstance"), o.properties.at("roomInstance").value);
      }
    }
    EXPECT_EQ(listed, c.listed);
    auto matched = service.TryMatch("seeker", VersionFilters(), join);
    EXPECT_EQ(matched.has_value(), c.matched);
    // Gives the seat back, so the join by code below meets the room as the row describes it.
    if (matched) service.Leave("seeker", matched->room.id);
    if (c.join)
      EXPECT_EQ(Refusal([&] { service.JoinByCode("joiner", g.room.code, join); }), *c.join);
    else
      EXPECT_EQ(service.JoinByCode("joiner", g.room.code, join).room.id, g.room.id);
    // Each row needs the directory to itself. If the "open" room stayed, TryMatch would seat the
    // seeker there in the later rows that expect no match.
    service.Delete(g.room.hostPlayerId, g.room.id);
  }
}

TEST_F(RoomServiceTest, AJoinWithThePasswordGetsInAndThePasswordIsKeptOnlyAsASaltedHash) {
  auto o = Options(true);
  o.password = "correct horse";
  auto g = Open("ann", o);
  join.password = "wrong horse!";
  EXPECT_EQ(Refusal([&] { service.JoinByCode("bob", g.room.code, join); }), RoomErrorCode::WrongPassword);
  join.password = "correct horse";
  EXPECT_TRUE(service.JoinByCode("bob", g.room.code, join).room.hasPassword);
  // Looks at the stored record itself: neither the password nor the host's relay token may appear
  // in it as plain text.
  std::string record = store.Find(g.room.id)->record;
  EXPECT_EQ(record.find("correct horse"), std::string::npos);
  EXPECT_EQ(record.find(g.relayToken), std::string::npos);
}

TEST_F(RoomServiceTest, UnknownAndMalformedCodesAreNotFound) {
  auto g = Open("ann");
  std::string lower = g.room.code;
  for (auto& ch : lower) ch = static_cast<char>(std::tolower(ch));
  // Wrong case, an empty string, one character too many and stray punctuation all get the same
  // answer as a code that no room has.
  for (const std::string& code :
       {std::string("ZZZZZZ"), lower, std::string(""), g.room.code + "A", std::string("ABC'--"), std::string("IIIIII")})
    EXPECT_EQ(Refusal([&] { service.JoinByCode("bob", code, join); }), RoomErrorCode::RoomNotFound) << code;
}

TEST_F(RoomServiceTest, QuickMatchTakesTheFullestThenOldestRoomAndHonoursEveryNotEqualFilter) {
  auto older = Open("a", Options(false, 4));
  auto fuller = Open("b", Options(false, 3));
  auto newer = Open("c", Options(false, 2));
  service.JoinByCode("x", fuller.room.code, join);  // 1 seat left in "fuller" ...
  service.JoinByCode("y", newer.room.code, join);   // ... and none in "newer"
  // At this point "older" has 1 of 4 seats taken, "fuller" 2 of 3 and "newer" 2 of 2. The full
  // room is out, and "fuller" wins although "older" was created first. This match also takes its
  // last seat.
  EXPECT_EQ(service.TryMatch("p1", VersionFilters(), join)->room.id, fuller.room.id);

  auto filters = VersionFilters();
  // Two filters on the same slot must both count. Together they leave only "newer", which is full.
  // If just the first were applied, "older" with "id-4" would still match.
  filters.push_back({FilterField::Slot3, FilterOp::Ne, "id-3"});
  filters.push_back({FilterField::Slot3, FilterOp::Ne, "id-4"});
  EXPECT_FALSE(service.TryMatch("p2", filters, join));
  filters.pop_back();
  EXPECT_EQ(service.TryMatch("p2", filters, join)->room.id, older.room.id);
  filters[0].value = "6:4";  // another build
  EXPECT_FALSE(service.TryMatch("p3", filters, join));
}

TEST_F(RoomServiceTest, QuickMatchSearchesUntilItsTimeOutThenCreatesARoomTheCallerHosts) {
  QuickMatchOptions match{VersionFilters(), 0.3, true};
  int sleeps = 0;
  // The wait is passed in by the caller. This one counts the calls and really sleeps for the time
  // asked, so the count shows that the search was repeated before the time ran out.
  auto g = service.MatchOrCreate("ann", match, Options(), [&](double s) {
    ++sleeps;
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
  });
  EXPECT_TRUE(g.isHost);
  // The fallback room starts closed like any created room, so the caller still has to open it. It
  // also means bob cannot be matched into it below.
  EXPECT_TRUE(g.room.isLocked && g.room.isPrivate);
  EXPECT_GE(sleeps, 2);
  match.createIfNotFound = false;
  // With no time to wait and creation switched off, a search that finds nothing has to end in a
  // refusal.
  match.timeoutSeconds = 0;
  EXPECT_EQ(Refusal([&] { service.MatchOrCreate("bob", match, Options(), [](double) {}); }),
            RoomErrorCode::RoomNotFound);
}

TEST_F(RoomServiceTest, RacingQuickPlayersNeverShareTheLastSeat) {
  // Two seats with the host in one of them leave a single seat for six players.
  Open("host", Options(false, 2));
  std::atomic<int> seated{0};
  std::vector<std::thread> players;
  for (int i = 0; i < 6; ++i)
    players.emplace_back([&, i] {
      if (service.TryMatch("p" + std::to_string(i), VersionFilters(), join)) ++seated;
    });
  // The threads hold references to this test's locals, so they must all finish before the count is
  // read and the locals go away.
  for (auto& t : players) t.join();
  EXPECT_EQ(seated.load(), 1);
}

TEST_F(RoomServiceTest, OnlyTheHostSavesAndASaveChangesAllOrNothing) {
  auto g = Open("ann");
  auto b = service.JoinByCode("bob", g.room.code, join);
  RoomChanges lock;
  lock.isLocked = true;
  EXPECT_EQ(Refusal([&] { service.Save("bob", g.room.id, lock); }), RoomErrorCode::NotHost);
  EXPECT_EQ(Refusal([&] { service.Delete("bob", g.room.id); }), RoomErrorCode::NotHost);
  // A member who is not the host is told NotHost, but someone outside the room gets the answer for
  // a room that does not exist.
  EXPECT_EQ(Refusal([&] { service.Save("stranger", g.room.id, lock); }), RoomErrorCode::RoomNotFound);

  RoomChanges tooMany;
  tooMany.isLocked = true;
  // Three properties from Options plus these eight make eleven, which is too many. The lock in the
  // same request is valid by itself, so it shows whether part of a refused save was kept.
  for (int i = 0; i < 8; ++i) tooMany.properties["k" + std::to_string(i)] = {"v"};
  EXPECT_EQ(Refusal([&] { service.Save("ann", g.room.id, tooMany); }), RoomErrorCode::InvalidOptions);
  // This local hides the fixture's clock of the same name within the test; the service's clock
  // still reads the member.
  auto now = service.Get("ann", g.room.id);
  EXPECT_FALSE(now.isLocked);
  EXPECT_EQ(now.properties.size(), 3u);

  lock.properties["note"] = {"host only", Visibility::Private};
  service.Save("ann", g.room.id, lock);
  EXPECT_TRUE(service.Get("bob", b.room.id).isLocked);
  EXPECT_EQ(service.Get("bob", g.room.id).properties.count("note"), 0u);  // private to the host
  EXPECT_EQ(service.Get("ann", g.room.id).properties.count("note"), 1u);

  service.Delete("ann", g.room.id);
  EXPECT_EQ(Refusal([&] { service.Save("ann", g.room.id, lock); }), RoomErrorCode::RoomNotFound);
}

TEST_F(RoomServiceTest, LeavingFreesTheSeatAndTheHostsLeaveOrLostLinkEndsTheRoom) {
  auto g = Open("ann", Options(false, 2));
  service.JoinByCode("bob", g.room.code, join);
  EXPECT_EQ(Refusal([&] { service.JoinByCode("cat", g.room.code, join); }), RoomErrorCode::RoomFull);
  service.Leave("bob", g.room.id);
  service.Leave("bob", g.room.id);  // twice is fine
  EXPECT_EQ(service.JoinByCode("cat", g.room.code, join).room.PlayerCount(), 2);
  service.MemberLost(g.room.id, "cat");
  // Only bob's first leave and cat's lost link are reported. Creating, opening, joining and the
  // repeated leave add nothing to the list. The size is asserted because the next lines index into
  // it.
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[1].kind, RoomChange::Kind::MemberLeft);
  EXPECT_EQ(changes[1].playerId, "cat");

  service.HostLost(g.room.id);
  EXPECT_EQ(changes.back().kind, RoomChange::Kind::Deleted);
  EXPECT_EQ(Refusal([&] { service.JoinByCode("cat", g.room.code, join); }), RoomErrorCode::RoomNotFound);
  service.Leave("ann", g.room.id);  // a gone room is left without a fuss

  auto h = Open("ann");
  service.Leave("ann", h.room.id);  // the host's leave deletes
  // The record itself is gone from the store, not just hidden from searches.
  EXPECT_FALSE(store.Find(h.room.id));
}

TEST_F(RoomServiceTest, ARelayTokenAdmitsItsOwnPlayerToItsOwnRoomOnly) {
  auto g = Open("ann");
  auto other = Open("zed");
  auto b = service.JoinByCode("bob", g.room.code, join);
  auto host = service.Admit(g.room.id, g.relayToken);
  // Asserted rather than expected, because the lines below dereference the result.
  ASSERT_TRUE(host);
  EXPECT_TRUE(host->isHost);
  EXPECT_EQ(host->playerId, "ann");
  auto member = service.Admit(g.room.id, b.relayToken);
  ASSERT_TRUE(member);
  EXPECT_FALSE(member->isHost);
  EXPECT_EQ(member->playerId, "bob");
  EXPECT_FALSE(service.Admit(other.room.id, b.relayToken));
  EXPECT_FALSE(service.Admit(g.room.id, std::string(64, '0')));
  EXPECT_FALSE(service.Admit(g.room.id, "not hex"));
  // Asking again gives a new token and retires the old one.
  auto again = service.JoinByCode("bob", g.room.code, join);
  EXPECT_FALSE(service.Admit(g.room.id, b.relayToken));
  EXPECT_TRUE(service.Admit(g.room.id, again.relayToken));
  // Leaving ends the token too, so the newest one stops working with the seat.
  service.Leave("bob", g.room.id);
  EXPECT_FALSE(service.Admit(g.room.id, again.relayToken));
}

TEST_F(RoomServiceTest, APlayerHostsAFewRoomsAndARoomWhoseHostNeverReachedTheRelayGoes) {
  RoomServiceConfig c;
  c.maxRoomsPerPlayer = 2;
  c.hostArrivalSeconds = 5;
  // Unlike the fixture's service, this one reads the clock without moving it, so the room ages
  // below are exact. It shares the store but needs its own OnChanged.
  RoomService limited(store, c, [this] { return now; });
  limited.OnChanged([this](const RoomChange& change) { changes.push_back(change); });
  auto reached = limited.Create("ann", Options());
  auto never = limited.Create("ann", Options());
  EXPECT_EQ(Refusal([&] { limited.Create("ann", Options()); }), RoomErrorCode::RateLimited);
  // The limit counts per player: ann is at two rooms, yet bob can still create one.
  auto other = limited.Create("bob", Options());
  // Admitting the host's token is what counts as the host's arrival, and it spares this room from
  // the heartbeat.
  ASSERT_TRUE(limited.Admit(reached.room.id, reached.relayToken));
  // After 4000 ms the 5 second allowance still runs and nothing is removed. The next step makes it
  // 6000 ms, and the two rooms whose hosts never arrived go.
  now += 4000;
  EXPECT_EQ(limited.Heartbeat(), 0);
  now += 2000;
  EXPECT_EQ(limited.Heartbeat(), 2);
  EXPECT_NO_THROW(limited.Get("ann", reached.room.id));
  for (const auto& gone : {never, other}) {
    EXPECT_EQ(Refusal([&] { limited.Get(gone.room.hostPlayerId, gone.room.id); }), RoomErrorCode::RoomNotFound);
    EXPECT_NE(std::find_if(changes.begin(), changes.end(),
                           [&](const RoomChange& ch) {
                             // The deletion event must name the host as its player, as well as the
                             // room.
                             return ch.kind == RoomChange::Kind::Deleted && ch.roomId == gone.room.id &&
                                    ch.playerId == gone.room.hostPlayerId;
                           }),
              changes.end())
        << "the relay is told";
  }
  EXPECT_NO_THROW(limited.Create("ann", Options()));  // a place came free
}

TEST_F(RoomServiceTest, FailedJoinsByCodeSpendOneBudgetOfTheNodeWhoeverMakesThem) {
  RoomServiceConfig c;
  c.failedJoinsPerSecond = 3;
  // The injected clock stands still in this test, so the budget can only refill with real time,
  // which is why the test sleeps below.
  RoomService guarded(store, c, [this] { return now; });
  auto g = guarded.Create("ann", Options());
  RoomChanges open;
  open.isLocked = false;
  guarded.Save("ann", g.room.id, open);
  // Each guess comes from a different player name, so a budget kept per player would not be spent
  // by these three.
  for (const char* guess : {"AAAAAA", "BBBBBB", "CCCCCC"})
    EXPECT_EQ(Refusal([&] { guarded.JoinByCode(std::string("guesser-") + guess, guess, join); }),
              RoomErrorCode::RoomNotFound);
  // Spent: every join is turned away before its code is looked up, a right one too.
  EXPECT_EQ(Refusal([&] { guarded.JoinByCode("bob", g.room.code, join); }), RoomErrorCode::RateLimited);
  // At 3 per second, 400 ms gives back about 1.2 attempts, enough for the one join that follows.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(guarded.JoinByCode("bob", g.room.code, join).room.id, g.room.id);
}

TEST_F(RoomServiceTest, SearchesAndQuickMatchesReadOnePageWhateverTheNumberOfRooms) {
  RoomServiceConfig c;
  c.searchPage = 5;
  // The clock ticks at each reading so that the twelve rooms have distinct ages. They are opened
  // by hand because Open works on the fixture's service, not on this one.
  RoomService paged(store, c, [this] { return now++; });
  std::vector<std::string> oldest;
  for (int i = 0; i < 12; ++i) {
    auto g = paged.Create("host-" + std::to_string(i), Options());
    RoomChanges open;
    open.isLocked = false;
    open.isPrivate = false;
    paged.Save(g.room.hostPlayerId, g.room.id, open);
    if (i < 5) oldest.push_back(g.room.id);
  }
  std::vector<std::string> listed;
  for (auto& s : paged.Query(VersionFilters())) listed.push_back(s.id);
  // Compares the order as well as the contents: the page holds the five oldest rooms, oldest
  // first.
  EXPECT_EQ(listed, oldest);
  auto matched = paged.TryMatch("seeker", VersionFilters(), join);
  ASSERT_TRUE(matched);
  // All twelve rooms hold one player in four seats, so fullness ties and age decides.
  EXPECT_EQ(matched->room.id, oldest[0]);
}

TEST_F(RoomServiceTest, RequestsBeyondTheLimitsAreInvalidOptionsAndStoreNothing) {
  struct Case {
    const char* what;
    // Spoils one thing in an otherwise valid request, so the refusal can only come from that
    // change.
    std::function<void(RoomCreateOptions&)> edit;
  };
  const Case cases[] = {
      {"one player", [](auto& o) { o.maxPlayers = 1; }},
      {"five players", [](auto& o) { o.maxPlayers = 5; }},
      {"empty name", [](auto& o) { o.name = ""; }},
      {"long name", [](auto& o) { o.name = std::string(65, 'n'); }},
      {"control in name", [](auto& o) { o.name = "a\nb"; }},
      {"broken UTF-8", [](auto& o) { o.name = "\xC3("; }},
      {"eleven properties",
       [](auto& o) {
         for (int i = 0; i < 8; ++i) o.properties["p" + std::to_string(i)] = {"v"};
       }},
      {"long key", [](auto& o) { o.properties[std::string(65, 'k')] = {"v"}; }},
      {"long value", [](auto& o) { o.properties["k"] = {std::string(257, 'v')}; }},
      {"short password", [](auto& o) { o.password = "1234567"; }},
      {"long password", [](auto& o) { o.password = std::string(65, 'p'); }},
      {"hidden indexed value", [](auto& o) { o.properties["quickPlay"].visibility = Visibility::Member; }},
      {"two properties in one slot",
       [](auto& o) {
         // Options already puts multiplayerVersion in Slot1, and a slot can hold only one
         // property.
         o.properties["k"] = {"v", Visibility::Public, IndexSlot::Slot1};
       }},
      {"long player value", [](auto& o) { o.playerProperties["name"].value = std::string(257, 'n'); }},
  };
  for (const auto& c : cases) {
    auto o = Options();
    c.edit(o);
    EXPECT_EQ(Refusal([&] { service.Create("ann", o); }), RoomErrorCode::InvalidOptions) << c.what;
  }
  // A search without filters would return any room a refused request had left behind.
  EXPECT_TRUE(store.Search({}).empty());
  auto o = Options();
  // The shortest password and the longest name that are allowed: 7 and 65 characters are refused
  // above, 8 and 64 pass here.
  o.password = std::string(8, 'p');
  o.name = std::string(64, 'n');
  EXPECT_NO_THROW(service.Create("ann", o));  // the edges themselves pass

  std::vector<RoomFilter> many(17, {FilterField::Slot1, FilterOp::Eq, "x"});
  EXPECT_EQ(Refusal([&] { service.Query(many); }), RoomErrorCode::InvalidOptions);
  // Filter values travel as text, so a seat count must be a plain number in range. An empty
  // string, a sign, an exponent and a number that is too large are all refused.
  for (const char* v : {"", "x", "-1", "1e3", "1000"})
    EXPECT_EQ(Refusal([&] {
                service.Query({{FilterField::AvailableSlots, FilterOp::Ge, v}});
              }),
              RoomErrorCode::InvalidOptions)
        << v;
  // NaN needs its own case because every ordered comparison with it is false: a check written only
  // as "below the minimum or above the maximum" would let it through.
  for (double t : {-1.0, 11.0, std::nan("")})
    EXPECT_EQ(Refusal([&] {
                service.MatchOrCreate("ann", {{}, t, true}, Options(), [](double) {});
              }),
              RoomErrorCode::InvalidOptions)
        << t;
}

}  // namespace
