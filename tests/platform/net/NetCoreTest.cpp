/*
 * Plays whole sessions with a host at index 0 and clients at the higher indices, and checks
 * joining, scene loads, replicated values, remote calls, disconnects, restarts, bad packets and
 * the shared clock. Calls on a peer are mostly made inside p.On for that peer; p.Run then steps
 * frames until a condition holds, and only then are the other peers read. Handlers append text to
 * event lists, so comparing a list checks order as well as extra or missing events. Connection
 * events hold the client id, the id list at that moment and the player count.
 */
#include "platform/net/NetCore.h"

#include <gtest/gtest.h>

#include "platform/net/Protocol.h"
#include "tests/platform/net/NetFixture.h"

namespace hummbox::net::test {
namespace {

using ::testing::ElementsAre;

// Gives EXPECT_EQ a typed vector: a bare braced list would be split at its commas by the
// preprocessor, while the parentheses of this call protect them.
std::vector<ClientId> Ids(std::initializer_list<ClientId> l) { return l; }

TEST(NetCore, HostAndClientsShareMembershipAndSceneObjects) {
  NetParty p(3);
  std::vector<std::string> hostLoads;
  // Subscribed before the start, so the first load is recorded too. Entries are the reporting
  // client's id followed by the scene, as in "1Game".
  p.core(0).Scenes()->SceneLoaded.Subscribe([&](ClientId id, std::string scene, LoadMode) {
    hostLoads.push_back(std::to_string(id) + scene);
  });
  std::vector<ClientId> synced;
  p.core(0).Scenes()->PeerSynced.Subscribe([&](ClientId id) { synced.push_back(id); });

  p.StartAll();
  ASSERT_TRUE(p.Run([&] { return synced.size() == 2; }));
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(p.core(i).ConnectedIds(), Ids({0, 1, 2})) << i;
    // Ids are given in join order, so a peer's id equals its index here. Later checks in these
    // tests build on that.
    EXPECT_EQ(p.core(i).LocalId(), i);
    EXPECT_EQ(p.dev(i).scenes().ActiveSceneName(), "Game");
    EXPECT_TRUE(p.Find<Controller>(i)->IsSpawned());
    EXPECT_TRUE(p.Find<Board>(i)->IsSpawned());
    // Scene objects carry the host's ids on every peer.
    EXPECT_EQ(p.Find<Controller>(i)->NetworkObjectId(), p.Find<Controller>(0)->NetworkObjectId());
  }
  EXPECT_TRUE(p.core(0).IsServer() && p.core(0).IsHost());
  EXPECT_FALSE(p.core(1).IsServer());
  // Joining clients count as synced, not as loaded: the first load leaves only the host's own
  // entry, and clients 1 and 2 show up in synced instead.
  EXPECT_THAT(hostLoads, ElementsAre("0Game"));
  EXPECT_THAT(synced, ElementsAre(1, 2));
  EXPECT_THAT(p.Events(0), ElementsAre("connected 0 ids=0 players=0", "connected 1 ids=01 players=0",
                                       "connected 2 ids=012 players=0"));
  // Client 1 hears of itself and of later arrivals. It gets no event for the host, which is
  // already in its list when its own connection is announced.
  EXPECT_THAT(p.Events(1), ElementsAre("connected 1 ids=01 players=0", "connected 2 ids=012 players=0"));

  // Only the host loads for everyone; a second load reaches every client, which reports back.
  p.On(1, [&] { EXPECT_EQ(p.core(1).Scenes()->LoadForAll("Game"), SceneLoadStatus::NotServer); });
  // The two refused loads must leave nothing pending, or the third call would not return Started.
  // The fourth is Busy because no frame has run since the third.
  p.On(0, [&] {
    EXPECT_EQ(p.core(0).Scenes()->LoadForAll("Nowhere"), SceneLoadStatus::UnknownScene);
    EXPECT_EQ(p.core(0).Scenes()->LoadForAll("Game", LoadMode::Additive), SceneLoadStatus::ModeUnsupported);
    EXPECT_EQ(p.core(0).Scenes()->LoadForAll("Game"), SceneLoadStatus::Started);
    EXPECT_EQ(p.core(0).Scenes()->LoadForAll("Game"), SceneLoadStatus::Busy);
  });
  // Taken before client 1 processes the load. A handle can report that its object is gone, whereas
  // a raw pointer would simply dangle.
  engine::Handle<Controller> before(p.Find<Controller>(1));
  // Four entries are one from the first load plus three from the second: the host's own and one
  // report from each client.
  ASSERT_TRUE(p.Run([&] { return hostLoads.size() == 4; }));
  EXPECT_THAT(hostLoads, ElementsAre("0Game", "0Game", "1Game", "2Game"));
  EXPECT_TRUE(before.IsGone());  // rebuilt
  EXPECT_TRUE(p.Find<Controller>(1)->IsSpawned());
}

TEST(NetCore, ReplicatedValuesNotifyOnRealChangesInWriteOrder) {
  NetParty p(2);
  p.StartAll();
  Controller* host = p.Find<Controller>(0);
  Controller* client = p.Find<Controller>(1);
  // Drops what was recorded up to the spawn, so the lists compared below hold changes only.
  host->events.clear();
  client->events.clear();

  p.On(0, [&] {
    host->state = Phase::Recording;
    EXPECT_THAT(host->events, ElementsAre("state 0->1"));  // inside the write
    host->state = Phase::Recording;                          // no change, no event
    // Two writes in one frame are not merged into the last value: the client must report both 0->1
    // and 1->2.
    host->round = 1;
    host->round = 2;
    host->endTime = p.core(0).ServerTime() + 2.0f;
  });
  // Waits on round, although endTime was written after it and is checked below, so the writes of
  // one host frame have to take effect in the same client step.
  ASSERT_TRUE(p.Run([&] { return client->round.Value() == 2; }));
  EXPECT_EQ(client->events, host->events);
  EXPECT_THAT(client->events, ElementsAre("state 0->1", "round 0->1", "round 1->2"));
  EXPECT_FLOAT_EQ(client->endTime.Value(), host->endTime.Value());

  // A client's write is refused and never applied.
  p.On(1, [&] { client->round = 9; });
  // No frame runs between the write and this read, so the client's own copy was never changed,
  // rather than changed and later corrected by the host.
  EXPECT_EQ(client->round.Value(), 2);
  EXPECT_TRUE(p.dev(1).log().ContainsPrefix("Only the host may write replicated value"));
}

TEST(NetCore, ListEventsArriveInHostOrderAndLateJoinersGetASnapshot) {
  NetParty p(3);
  // Started piece by piece instead of with StartAll, so that client 2 stays out until the list and
  // the values have been changed.
  ASSERT_TRUE(p.StartHost());
  p.On(0, [&] { p.core(0).Scenes()->LoadForAll("Game"); });
  p.Frames(1);
  ASSERT_TRUE(p.StartClient(1));
  ASSERT_TRUE(p.Run([&] { return p.core(1).IsConnected() && p.Find<Controller>(1)->IsSpawned(); }));
  Controller* host = p.Find<Controller>(0);
  p.On(0, [&] {
    host->scores.Add({0, 0, 0});
    host->scores.Add({1, 0, 0});
    host->scores.Set(1, {1, 3, 0});
    host->scores.Set(1, {1, 3, 0});  // same element: nothing
    host->scores.Clear();
    host->scores.Add({2, 5, 1});
    host->round = 4;
    host->state = Phase::Voting;
    // Only one element is left after the Clear, so index 7 is out of range. The throw must not
    // produce an event either, as the list below shows.
    EXPECT_THROW(host->scores.Set(7, {}), engine::ArgumentOutOfRangeException);
  });
  Controller* client = p.Find<Controller>(1);
  // state is the last write, so once it has arrived the earlier list events and round must have
  // been applied.
  ASSERT_TRUE(p.Run([&] { return client->state.Value() == Phase::Voting; }));
  // Skips the spawn event. The first number is the kind of change, 1 for an add, 2 for a set and 3
  // for a clear, then comes the index, -1 for a clear. "list 2 1 3/0" is thus the first Set on
  // index 1; the repeated one left nothing.
  EXPECT_THAT(std::vector(client->events.begin() + 1, client->events.end()),
              ElementsAre("list 1 0 0/0", "list 1 1 0/0", "list 2 1 3/0", "list 3 -1 0/0", "list 1 0 5/0", "round 0->4",
                          "state 0->2"));
  EXPECT_EQ(client->scores.Items(), host->scores.Items());

  // The late joiner sees the values in place when spawned, and no change events.
  ASSERT_TRUE(p.StartClient(2));
  ASSERT_TRUE(p.Run([&] { return p.Find<Controller>(2) && p.Find<Controller>(2)->IsSpawned(); }));
  Controller* late = p.Find<Controller>(2);
  // scores=1 because the Clear removed the first two entries before the last Add. A replay of the
  // history would have added list events here.
  EXPECT_THAT(late->events, ElementsAre("spawned state=2 round=4 scores=1"));
  EXPECT_EQ(late->scores[0], (Score{2, 5, 1}));
}

TEST(NetCore, PlayerObjectsAreVisibleEverywhereAndReentrantWritesArrive) {
  NetParty p(3);
  p.StartAll();
  p.SpawnPlayers();
  p.On(0, [&] {
    // Written right after the spawn, as the host's initialisation does; the handler writes the name.
    Player* hostPlayer = p.core(0).Peer(0)->playerObject->GetComponent<Player>();
    hostPlayer->initialized = true;
    // The handler ran inside the assignment above, so the name has changed without a frame
    // passing.
    EXPECT_EQ(hostPlayer->name.Value().str(), "Host-named");
  });
  // A peer can be known before its player object has arrived, so both are tested before the loop
  // below dereferences them.
  ASSERT_TRUE(p.Run([&] {
    for (std::size_t i = 0; i < 3; ++i)
      for (ClientId id : {0, 1, 2})
        if (!p.core(i).Peer(id) || !p.core(i).Peer(id)->playerObject) return false;
    return true;
  }));
  for (std::size_t i = 0; i < 3; ++i) {
    for (ClientId id : {0, 1, 2}) {
      NetObject* o = p.core(i).Peer(id)->playerObject.Get();
      EXPECT_EQ(o->OwnerClientId(), id);
      EXPECT_EQ(o->IsOwner(), id == i);
      EXPECT_EQ(o->IsLocalPlayer(), id == i);
      EXPECT_EQ(o->GetComponent<Player>()->index.Value(), static_cast<int>(id));
    }
  }
  ASSERT_TRUE(p.Run([&] { return p.core(1).Peer(0)->playerObject->GetComponent<Player>()->events.size() >= 3; }));
  // The client spawns with the old values and then gets the changes one by one. At "initialized"
  // the name is still "Player": the outer write arrives before the one its handler made.
  EXPECT_THAT(p.core(1).Peer(0)->playerObject->GetComponent<Player>()->events,
              ElementsAre("spawned index=0 name=Player", "initialized True name=Player", "name Host-named"));
}

TEST(NetCore, ServerMessagesCarryTheConnectionsSenderAndOwnerOnlyOnesAreEnforced) {
  NetParty p(3);
  p.StartAll();
  p.SpawnPlayers();
  // Client 2 needs client 1's player on its own side, because it tries to rename it below.
  ASSERT_TRUE(p.Run([&] { return p.core(2).Peer(1) && p.core(2).Peer(1)->playerObject; }));
  Controller* host = p.Find<Controller>(0);
  host->events.clear();

  p.On(1, [&] { p.Find<Controller>(1)->VoteServerRpc(2, true); });
  p.On(2, [&] { p.Find<Controller>(2)->VoteServerRpc(1, false); });
  p.On(0, [&] { host->VoteServerRpc(1, true); });  // the host's own call runs at once, as sender 0
  // The clients' votes were called first but need frames to travel, so only the host's own vote is
  // recorded yet.
  EXPECT_THAT(host->events, ElementsAre("vote 1 True from 0"));
  ASSERT_TRUE(p.Run([&] { return host->events.size() == 3; }));
  EXPECT_THAT(host->events, ElementsAre("vote 1 True from 0", "vote 2 True from 1", "vote 1 False from 2"));

  // Owner-only: client 2 may not rename client 1's player. Refused at send ...
  Player* p1OnHost = p.core(0).Peer(1)->playerObject->GetComponent<Player>();
  p.On(2, [&] { p.core(2).Peer(1)->playerObject->GetComponent<Player>()->SetNameServerRpc("Mallory"); });
  EXPECT_TRUE(p.dev(2).log().ContainsPrefix("Message 4 of 'Player' may be sent only by the object's owner"));
  // ... and dropped at the host when a modified client sends it anyway (the payload holds no
  // sender; the host takes it from the connection).
  ByteWriter body;
  // The message is addressed by the object's id first and the slot last; slot 4 is the number
  // named in the refusal logged above. The arguments follow.
  body.WriteVarU64(p1OnHost->NetworkObjectId());
  body.WriteVarU64(0);
  body.WriteVarU64(4);
  WireCodec<FixedText>::Write(body, FixedText("Mallory"));
  ByteWriter frame;
  protocol::AppendMessage(frame, protocol::Msg::ServerRpc, body.data());
  // Puts the bytes in at the host's end of client 2's connection, which bypasses the ownership
  // check at send and leaves the host's own check to catch them.
  p.hub->InjectToHost(p.hub->HostSideHandle(*p.transports[2]), frame.data());
  p.On(1, [&] { p.core(1).LocalPeer()->playerObject->GetComponent<Player>()->SetNameServerRpc("Ann"); });
  // A missing skin must arrive as null, and the next call's non-ASCII text must arrive unchanged.
  p.On(1, [&] { p.core(1).LocalPeer()->playerObject->GetComponent<Player>()->SetSkinServerRpc(std::nullopt); });
  p.On(1, [&] { p.core(1).LocalPeer()->playerObject->GetComponent<Player>()->SetSkinServerRpc(u"Zoë"); });
  ASSERT_TRUE(p.Run([&] { return p1OnHost->events.size() >= 4; }));
  EXPECT_THAT(std::vector(p1OnHost->events.begin() + 1, p1OnHost->events.end()),
              ElementsAre("set name Ann from 1", "name Ann", "set skin null from 1", "set skin Zoë from 1"));
  EXPECT_TRUE(p.dev(0).log().ContainsPrefix("Dropped an owner-only message from client 2"));
  EXPECT_TRUE(p.core(0).Peer(2));  // an ownership refusal is not a protocol fault

  // Host-to-all messages: a client's call does nothing; the host's runs everywhere.
  p.On(1, [&] { p.Find<Controller>(1)->ShowClientRpc(5); });
  p.On(0, [&] { host->ShowClientRpc(6); });
  ASSERT_TRUE(p.Run([&] { return p.Find<Controller>(2)->events.back() == "show 6"; }));
  for (std::size_t i = 0; i < 3; ++i) {
    auto& e = p.Find<Controller>(i)->events;
    // Exactly one on each peer: the host runs its own call as well, and not a second time through
    // the network.
    EXPECT_EQ(std::count(e.begin(), e.end(), "show 6"), 1) << i;
    EXPECT_EQ(std::count(e.begin(), e.end(), "show 5"), 0) << i;
  }
}

TEST(NetCore, MessagesBeforeTheLayerRunsAreDroppedWithAnError) {
  NetParty p(1);
  engine::DeviceScope s(p.dev(0));
  // Loads the scene locally with no host or client started, so its network objects exist but are
  // not spawned.
  p.dev(0).scenes().LoadSceneNow("Game");
  Controller* c = p.Find<Controller>(0);
  c->VoteServerRpc(1, true);
  c->ShowClientRpc(1);
  c->round = 3;  // before the spawn: an initial value, set silently
  EXPECT_TRUE(c->events.empty());
  EXPECT_EQ(c->round.Value(), 3);
  // One error for each of the two messages; the write to round logs none.
  EXPECT_EQ(p.dev(0).log().Lines(engine::LogLevel::Error).size(), 2u);
  EXPECT_TRUE(p.dev(0).log().ContainsPrefix("Message 4 of 'Manager' was called before the networking layer is running"));
}

TEST(NetCore, OneStreamKeepsOrderAcrossObjectsThroughABurstOfLargeChunks) {
  NetParty p(4);
  p.StartAll();
  Controller* host = p.Find<Controller>(0);
  Board* board = p.Find<Board>(0);
  host->events.clear();
  // Each client sends 128 chunks of 24000 bytes in one frame, then a mark on another object,
  // then a report; the host relays every chunk to everyone from inside its handler.
  for (std::size_t i = 1; i < 4; ++i)
    p.On(i, [&] {
      // That is 128 x 24000 = 3,072,000 bytes from each client in a single frame, which the host
      // then has to send on to every client.
      for (int k = 0; k < 128; ++k) p.Find<Controller>(i)->ChunkServerRpc(k, std::vector<std::uint8_t>(24000, std::uint8_t(k)));
      p.Find<Board>(i)->MarkServerRpc(static_cast<int>(i));
      p.Find<Controller>(i)->ReportServerRpc();
    });
  // Each client must get 3 x 128 = 384 chunks, its own 128 included, and the host all three
  // reports.
  ASSERT_TRUE(p.Run([&] {
    for (std::size_t i = 1; i < 4; ++i)
      if (p.Find<Controller>(i)->relayed.size() < 3 * 128) return false;
    return std::count_if(host->events.begin(), host->events.end(), [](auto& e) { return e.starts_with("report"); }) == 3;
  }));
  for (ClientId from = 1; from < 4; ++from) {
    // The client's chunks, in order, then its report (Board's mark is on the other object).
    std::vector<std::string> mine;
    for (auto& e : host->events)
      if (e.ends_with("from " + std::to_string(from))) mine.push_back(e);
    // 128 chunks plus the report. The mark is recorded in the Board's list, so it does not count
    // here.
    ASSERT_EQ(mine.size(), 129u) << mine.back();
    for (int k = 0; k < 128; ++k) EXPECT_EQ(mine[k], engine::text::Format("chunk {0} from {1}", k, from));
    EXPECT_EQ(mine[128], engine::text::Format("report from {0}", from));
    // The number appears twice because each client passes its own index as the argument, and that
    // equals its id. Only arrival is checked, not the position among the chunks.
    auto markAt = std::find(board->events.begin(), board->events.end(), engine::text::Format("mark {0} from {1}", from, from));
    EXPECT_NE(markAt, board->events.end());
  }
  for (std::size_t i = 1; i < 4; ++i)
    for (auto& [index, bytes] : p.Find<Controller>(i)->relayed) EXPECT_EQ(bytes, 24000u);

  // Oversized arguments are refused at send, with an error, rather than cut.
  p.On(1, [&] { p.Find<Controller>(1)->ChunkServerRpc(0, std::vector<std::uint8_t>(70000)); });
  EXPECT_TRUE(p.dev(1).log().ContainsPrefix("Message limit exceeded."));
}

// Disconnects ------------------------------------------------------------------------------------

TEST(NetCore, ALeavingClientIsGoneFromListAndPlayersBeforeTheNotification) {
  NetParty p(4);
  p.StartAll();
  p.SpawnPlayers();
  ASSERT_TRUE(p.Run([&] { return p.core(3).Peer(2) && p.core(3).Peer(2)->playerObject; }));
  for (std::size_t i = 0; i < 4; ++i) p.Events(i).clear();

  p.On(2, [&] { p.core(2).Shutdown(); });  // leaves on purpose
  p.hub->Drop(*p.transports[1]);           // loses its link
  ASSERT_TRUE(p.Run([&] { return p.core(3).ConnectedIds().size() == 2 && p.Events(3).size() == 2; }));
  // The two departures are reported one at a time: the first event still lists client 1, and the
  // second has neither. Player counts fall from 3 to 2 in step with the ids.
  EXPECT_THAT(p.Events(0), ElementsAre("disconnected 2 ids=013 players=3", "disconnected 1 ids=03 players=2"));
  EXPECT_THAT(p.Events(3), ElementsAre("disconnected 2 ids=013 players=3", "disconnected 1 ids=03 players=2"));
  EXPECT_THAT(p.Events(1), ElementsAre("disconnected 1 ids= players=0"));
  EXPECT_EQ(p.core(1).LastDisconnectReason(), "Connection timed out.");
  EXPECT_TRUE(p.Events(2).empty());  // a voluntary shut-down is not a lost connection
  EXPECT_FALSE(p.core(1).IsRunning());

  // Ids are never reused: a newcomer gets the next one.
  p.transports[1] = p.hub->CreateTransport(p.dev(1));
  // A start is refused while the previous run is still stopping, so the restart has to wait for
  // this.
  ASSERT_TRUE(p.Run([&] { return !p.core(1).IsShuttingDown(); }));
  ASSERT_TRUE(p.StartClient(1));
  ASSERT_TRUE(p.Run([&] { return p.core(1).IsConnected(); }));
  // Ids 0 to 3 were handed out at the start, so the newcomer gets 4 although 1 and 2 are free.
  EXPECT_EQ(p.core(1).LocalId(), 4u);
  EXPECT_EQ(p.core(3).ConnectedIds(), Ids({0, 3, 4}));
}

// One way for a connection to end: act brings it about from the host or the hub, and reason is the
// text the client must report afterwards.
struct EndCase {
  const char* name;
  std::function<void(NetParty&)> act;
  std::string reason;
};

TEST(NetCore, EveryConnectionEndGivesTheClientOneNotificationWithItsReason) {
  std::vector<EndCase> cases = {
      {"host closes", [](NetParty& p) { p.On(0, [&] { p.core(0).Shutdown(); }); }, "The host closed the room."},
      {"kicked", [](NetParty& p) { p.On(0, [&] { p.core(0).Disconnect(1); }); }, "Disconnected by host."},
      {"kicked with reason", [](NetParty& p) { p.On(0, [&] { p.core(0).Disconnect(1, "Room is locked."); }); },
       "Room is locked."},
      {"host lost", [](NetParty& p) { p.hub->DropHost("Connection timed out."); }, "Connection timed out."},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    NetParty p(2);
    p.StartAll();
    // Read while connected, because the expected event names the id the client had before the end.
    ClientId id = p.core(1).LocalId();
    p.Events(1).clear();
    c.act(p);
    ASSERT_TRUE(p.Run([&] { return !p.core(1).IsRunning() && !p.core(1).IsShuttingDown(); }));
    // A few more frames give a second, unwanted notification the chance to show up before the list
    // is compared.
    p.Frames(3);
    EXPECT_THAT(p.Events(1), ElementsAre(engine::text::Format("disconnected {0} ids= players=0", id)));
    EXPECT_EQ(p.core(1).LastDisconnectReason(), c.reason);
    // The object itself survives in the client's scene; only its spawned state ends with the
    // connection.
    EXPECT_FALSE(p.Find<Controller>(1)->IsSpawned());
  }
}

TEST(NetCore, RefusedFirstConnectionsEndWithOneNotificationToo) {
  {
    NetParty p(2);
    ASSERT_TRUE(p.StartHost());
    // Set before the start, so that the client already asks to join with a version the host does
    // not accept.
    p.core(1).Config().version = 5;
    ASSERT_TRUE(p.StartClient(1));
    ASSERT_TRUE(p.Run([&] { return !p.core(1).IsRunning(); }));
    p.Frames(3);
    // The client was never given an id, so the event carries 0, and no "connected" event comes
    // before it.
    EXPECT_THAT(p.Events(1), ElementsAre("disconnected 0 ids= players=0"));
    EXPECT_EQ(p.core(1).LastDisconnectReason(), "Protocol version mismatch.");
    EXPECT_THAT(p.Events(0), ElementsAre("connected 0 ids=0 players=0"));  // never approved
  }
  {
    NetParty p(2);  // no host at all
    ASSERT_TRUE(p.StartClient(1));
    EXPECT_TRUE(p.core(1).IsRunning());  // running at once, while it connects
    ASSERT_TRUE(p.Run([&] { return !p.core(1).IsRunning(); }));
    EXPECT_THAT(p.Events(1), ElementsAre("disconnected 0 ids= players=0"));
    EXPECT_EQ(p.core(1).LastDisconnectReason(), "Could not connect to the relay.");
  }
}

TEST(NetCore, ShutdownDespawnsTakesItsTimeAndTheManagerStartsAgain) {
  NetParty p(2);
  p.StartAll();
  Controller* host = p.Find<Controller>(0);
  // Makes the transport take 2 seconds to stop, which keeps the shutting-down state open long
  // enough to test.
  p.transports[0]->shutdownHangSeconds = 2;
  p.On(0, [&] { p.core(0).Shutdown(); });
  // No frame has run since Shutdown, so the despawn and the end of the running state happen inside
  // the call; only the transport's stop takes longer.
  EXPECT_THAT(host->events.back(), "despawned");
  EXPECT_FALSE(p.core(0).IsRunning());
  EXPECT_FALSE(p.core(0).IsServer());
  EXPECT_TRUE(p.core(0).IsShuttingDown());
  EXPECT_FALSE(p.StartHost());  // not while the previous one is still stopping
  p.party.StepSeconds(1);
  EXPECT_TRUE(p.core(0).IsShuttingDown());
  ASSERT_TRUE(p.Run([&] { return !p.core(0).IsShuttingDown(); }, 3));

  // Same manager, same subscriptions, fresh transports.
  p.transports[0] = p.hub->CreateTransport(p.dev(0));
  p.transports[1] = p.hub->CreateTransport(p.dev(1));
  // Clears the recorded text but keeps the subscriptions. The events below show that they still
  // work after a restart and fire once each.
  p.Events(0).clear();
  ASSERT_TRUE(p.StartHost());
  // Client 1 was disconnected by the host's shutdown and has its own stop to finish before it can
  // start again.
  ASSERT_TRUE(p.Run([&] { return !p.core(1).IsShuttingDown(); }));
  ASSERT_TRUE(p.StartClient(1));
  ASSERT_TRUE(p.Run([&] { return p.core(1).IsConnected(); }));
  EXPECT_THAT(p.Events(0), ElementsAre("connected 0 ids=0 players=0", "connected 1 ids=01 players=0"));
  EXPECT_EQ(p.core(1).LocalId(), 1u);  // a new run counts from 1 again
}

TEST(NetCore, MalformedPacketsDisconnectTheirSenderAndNothingElse) {
  // Wraps a body in a correct frame, so that only the body is at fault. The entries below without
  // msg break the packet at the framing level instead.
  auto msg = [](protocol::Msg type, std::vector<std::uint8_t> body) {
    ByteWriter f;
    protocol::AppendMessage(f, type, body);
    return f.Take();
  };
  std::vector<std::pair<const char*, std::vector<std::uint8_t>>> packets = {
      {"empty", {}},
      {"unknown type", {99, 0}},
      {"length past the end", {2, 50, 1}},
      {"huge length", {2, 0xff, 0xff, 0xff, 0xff, 0x0f}},
      {"host-only message", msg(protocol::Msg::Spawn, {1, 0, 0})},
      {"second hello", msg(protocol::Msg::Hello, {6, 0, 0, 0, 0, 0})},
      {"rpc to a missing slot", msg(protocol::Msg::ServerRpc, {1, 0, 99})},
      {"rpc to a value slot", msg(protocol::Msg::ServerRpc, {1, 0, 0})},
      {"truncated arguments", msg(protocol::Msg::ServerRpc, {1, 0, 4, 2})},
      {"bad bool", msg(protocol::Msg::ServerRpc, {1, 0, 4, 2, 7})},
      {"byte array longer than the packet", msg(protocol::Msg::ServerRpc, {1, 0, 5, 2, 1, 0xff, 0xff, 0x03, 1})},
      {"trailing bytes", msg(protocol::Msg::ServerRpc, {1, 0, 6, 0})},
  };
  for (auto& [name, packet] : packets) {
    SCOPED_TRACE(name);
    // A new party for every packet, since the one before has cost client 1 its connection.
    NetParty p(3);
    p.StartAll();
    // The message bodies above have object id 1 written in. With any other id, the slot and
    // argument cases would no longer reach the Controller they are meant for.
    ASSERT_EQ(p.Find<Controller>(0)->NetworkObjectId(), 1u);
    p.hub->InjectToHost(p.hub->HostSideHandle(*p.transports[1]), packet);
    ASSERT_TRUE(p.Run([&] { return !p.core(1).IsRunning(); }));
    EXPECT_EQ(p.core(1).LastDisconnectReason(), "Malformed message.");
    // Only the sender is removed; client 2 and the host carry on.
    EXPECT_EQ(p.core(0).ConnectedIds(), Ids({0, 2}));
    EXPECT_TRUE(p.core(2).IsConnected());
    EXPECT_TRUE(p.core(0).IsRunning());
  }
}

TEST(NetCore, ServerClockAgreesWithTheHostAndNeverGoesBack) {
  NetParty p(2);
  p.StartAll();
  double last = 0;
  for (int f = 0; f < 180; ++f) {
    p.Frames(1);
    double host = p.core(0).ServerTime(), client = p.core(1).ServerTime();
    // Checked from the first frame on, so a correction of the client's clock may never turn it
    // back, even while it is still settling.
    EXPECT_GE(client, last);
    last = client;
    // The first 61 frames are left out to let the client's estimate settle; the remaining 119 must
    // stay within one frame step plus one percent of the host.
    if (f > 60) {
      EXPECT_NEAR(client, host, p.party.frameStep() * 1.01);  // within one frame's round trip
    }
  }
}

}  // namespace
}  // namespace hummbox::net::test
