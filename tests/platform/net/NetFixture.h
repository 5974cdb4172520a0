// Shared fixture of the networking tests: a party of devices joined by a loopback hub, each with
// a "MainMenu" and a "Game" scene (two scene-placed networked objects) and a "Player" template.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Party.h"
#include "platform/engine/Text.h"
#include "platform/net/LoopbackTransport.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::net::test {

// Travels as three little-endian 32-bit integers, 12 bytes in all. Write order and read order must
// stay the same, since nothing on the wire names the fields.
struct Score {
  std::int32_t playerIndex = -1, likes = 0, dislikes = 0;
  void Serialize(ByteWriter& w) const {
    w.WriteI32LE(playerIndex);
    w.WriteI32LE(likes);
    w.WriteI32LE(dislikes);
  }
  // The braces matter: a braced list is evaluated left to right, so the three reads fill the
  // fields in the order Serialize wrote them. Function arguments in parentheses would carry no
  // such promise.
  static Score Deserialize(ByteReader& r) { return {r.ReadI32LE(), r.ReadI32LE(), r.ReadI32LE()}; }
  friend bool operator==(const Score&, const Score&) = default;
};

// Events print these as numbers, so Lobby to Recording reads "state 0->1". Reordering the names
// changes both the expected texts and the values sent.
enum class Phase : std::int32_t { Lobby, Recording, Voting };

// Every behaviour writes what it sees into `events`, as text, in the order it happens.
class Recorder : public NetBehaviour {
 public:
  std::vector<std::string> events;
  void Note(std::string e) { events.push_back(std::move(e)); }
};

// A scene-placed controller: values, a list and messages of every argument kind.
class Controller : public Recorder {
 public:
  // Each member registers itself with `this` as it is constructed, so declaration order is slot
  // order. Moving or inserting one renumbers those after it, and that has to happen alike on every
  // device.
  Replicated<Phase> state{this, Phase::Lobby};
  Replicated<std::int32_t> round{this, 0};
  Replicated<float> endTime{this, 0};
  ReplicatedList<Score> scores{this};
  // Nobody needs to own a scene-placed object, so its server messages are open to Anyone. The
  // player's messages below leave this argument out and keep the default.
  ServerRpc<std::int32_t, bool> VoteServerRpc{this, &Controller::OnVote, RpcOwnership::Anyone};
  ServerRpc<std::int32_t, Bytes> ChunkServerRpc{this, &Controller::OnChunk, RpcOwnership::Anyone};
  ServerRpc<> ReportServerRpc{this, &Controller::OnReport, RpcOwnership::Anyone};
  ClientRpc<std::int32_t, Bytes> ChunkClientRpc{this, &Controller::OnChunkRelayed};
  ClientRpc<std::int32_t> ShowClientRpc{this, &Controller::OnShow};

  std::vector<std::pair<std::int32_t, std::size_t>> relayed;  // (index, bytes) of each relayed chunk

 protected:
  // The first note records the values already present at spawn, before the subscriptions exist. A
  // test can thus tell state that came with the spawn from changes made later.
  void OnSpawned() override {
    Note(engine::text::Format("spawned state={0} round={1} scores={2}", static_cast<int>(state.Value()), round.Value(),
                              scores.Count()));
    state.OnValueChanged.Subscribe([this](Phase a, Phase b) {
      Note(engine::text::Format("state {0}->{1}", static_cast<int>(a), static_cast<int>(b)));
    });
    round.OnValueChanged.Subscribe([this](int a, int b) { Note(engine::text::Format("round {0}->{1}", a, b)); });
    // The text is kind, index, new likes, old likes: raising likes from 2 to 3 at index 0 ends in
    // "0 3/2". Dislikes are not shown, so a change to them alone prints equal numbers.
    scores.OnListChanged.Subscribe([this](const ListChange<Score>& c) {
      Note(engine::text::Format("list {0} {1} {2}/{3}", static_cast<int>(c.kind), c.index, c.value.likes,
                                c.previousValue.likes));
    });
  }
  void OnDespawned() override { Note("despawned"); }

 private:
  void OnVote(std::int32_t target, bool liked, ClientId sender) {
    Note(engine::text::Format("vote {0} {1} from {2}", target, liked, sender));
  }
  void OnChunk(std::int32_t index, Bytes data, ClientId sender) {
    // Noted before the relay, so this line precedes anything the relay causes on this device. The
    // payload is moved away on the next line and must not be read after it.
    Note(engine::text::Format("chunk {0} from {1}", index, sender));
    ChunkClientRpc(index, std::move(data));  // relayed from inside the handler, as the game does
  }
  void OnReport(ClientId sender) { Note(engine::text::Format("report from {0}", sender)); }
  // Goes to `relayed`, not to `events`. A null payload counts as 0 bytes, the same as an empty
  // one, so this record cannot tell the two apart.
  void OnChunkRelayed(std::int32_t index, Bytes data) { relayed.emplace_back(index, data ? data->size() : 0); }
  void OnShow(std::int32_t v) { Note(engine::text::Format("show {0}", v)); }
};

// A second scene-placed object, to check ordering across objects.
class Board : public Recorder {
 public:
  ServerRpc<std::int32_t> MarkServerRpc{this, &Board::OnMark, RpcOwnership::Anyone};

 private:
  void OnMark(std::int32_t v, ClientId sender) { Note(engine::text::Format("mark {0} from {1}", v, sender)); }
};

// The player template: fixed texts, owner-only messages and a re-entrant write on the host.
class Player : public Recorder {
 public:
  // -1 marks a player whose index was never assigned; SpawnPlayers replaces it before the spawn.
  Replicated<std::int32_t> index{this, -1};
  Replicated<bool> initialized{this, false};
  Replicated<FixedText> skin{this, "Pabu"};
  Replicated<FixedText> name{this, "Player"};
  ServerRpc<FixedText> SetNameServerRpc{this, &Player::OnSetName};
  ServerRpc<NullableString> SetSkinServerRpc{this, &Player::OnSetSkin};

 protected:
  void OnSpawned() override {
    Note(engine::text::Format("spawned index={0} name={1}", index.Value(), name.Value().view()));
    // The note reads `name` before the write below it, so the line shows the name as it was when
    // `initialized` changed, not "Host-named".
    initialized.OnValueChanged.Subscribe([this](bool, bool now) {
      Note(engine::text::Format("initialized {0} name={1}", now, name.Value().view()));
      // Only the server writes replicated values; clients receive the new name through
      // replication. Without the IsServer check each client's handler would try the write as well.
      if (IsServer() && now) name = FixedText("Host-named");  // a write from inside a handler
    });
    name.OnValueChanged.Subscribe([this](FixedText, FixedText now) { Note("name " + now.str()); });
  }

 private:
  void OnSetName(FixedText n, ClientId sender) {
    Note(engine::text::Format("set name {0} from {1}", n.view(), sender));
    name = n;
  }
  void OnSetSkin(NullableString s, ClientId sender) {
    // Only records the request and leaves `skin` as it is. A null string is logged as "null",
    // which looks the same as a skin really called that.
    Note(engine::text::Format("set skin {0} from {1}", s ? engine::text::ToUtf8(*s) : std::string("null"), sender));
  }
};

// Serves both as the registered template in Add and as the source of the instances in
// SpawnPlayers, so the two cannot drift apart.
inline engine::Prefab PlayerPrefab() {
  return {"Player", [](engine::GameObject& root) {
            root.AddComponent<NetObject>();
            root.AddComponent<Player>();
          }};
}

// Registered as the "Game" scene on every device, so host and clients build the same objects in
// the same order, Manager before Board.
inline void BuildGame(engine::Device& d) {
  auto* manager = d.CreateObject("Manager");
  manager->AddComponent<NetObject>();
  manager->AddComponent<Controller>();
  auto* board = d.CreateObject("Board");
  board->AddComponent<NetObject>();
  board->AddComponent<Board>();
}

// Device 0 is the host and the others are clients. Device i always pairs with transports[i],
// because Add appends one of each.
class NetParty {
 public:
  explicit NetParty(int devices) : hub(LoopbackHub::Create()) {
    for (int i = 0; i < devices; ++i) Add();
  }

  // May also be called later to bring in a latecomer, but StartAll only starts devices present
  // when it runs; the test then calls StartClient itself. Names follow the size before adding:
  // dev0, dev1 and so on.
  engine::Device& Add() {
    engine::Device& d = party.AddDevice(i2s(party.size()));
    d.scenes().Register("MainMenu", [](engine::Device& dev) { dev.CreateObject("Menu"); });
    d.scenes().Register("Game", BuildGame);
    // Covers the scene load and all the setup below, which act on the current device.
    engine::DeviceScope scope(d);
    d.scenes().LoadSceneNow("MainMenu");
    NetCore& c = NetCore::Install(d);
    c.Config().version = 6;
    c.Config().templates = {PlayerPrefab()};
    c.ClientConnected.Subscribe([this, &d](ClientId id) { Log(d, "connected", id); });
    c.ClientDisconnected.Subscribe([this, &d](ClientId id) { Log(d, "disconnected", id); });
    transports.push_back(hub->CreateTransport(d));
    return d;
  }

  engine::Device& dev(std::size_t i) { return party.device(i); }
  NetCore& core(std::size_t i) { return *dev(i).FindService<NetCore>(); }
  // Gives null while the object does not exist on that device, for instance before its "Game"
  // scene is built, so callers that poll must check first.
  template <class T>
  T* Find(std::size_t i) {
    return dev(i).FindObjectOfType<T>(true);
  }

  bool StartHost() {
    engine::DeviceScope s(dev(0));
    return core(0).StartHost(transports[0]);
  }
  bool StartClient(std::size_t i) {
    engine::DeviceScope s(dev(i));
    return core(i).StartClient(transports[i]);
  }
  // Host, "Game" loaded for everyone, then every client connected and synchronized.
  void StartAll() {
    // A failed ASSERT leaves only this function, not the test that called it; the test carries on
    // with a party that is half started.
    ASSERT_TRUE(StartHost());
    {
      engine::DeviceScope s(dev(0));
      ASSERT_EQ(core(0).Scenes()->LoadForAll("Game"), SceneLoadStatus::Started);
    }
    // LoadForAll has only started the load, so the host gets a frame to proceed before the first
    // client joins.
    party.StepFrame();
    for (std::size_t i = 1; i < party.size(); ++i) ASSERT_TRUE(StartClient(i));
    ASSERT_TRUE(Run([&] {
      // Being connected is not enough: the Controller must exist and be spawned too. The null
      // check has to come before IsSpawned, since the scene may not be there yet.
      for (std::size_t i = 1; i < party.size(); ++i)
        if (!core(i).IsConnected() || !Find<Controller>(i) || !Find<Controller>(i)->IsSpawned()) return false;
      // The host counts itself among the connected ids, so a party of three devices waits for 3,
      // not 2.
      return core(0).ConnectedIds().size() == party.size();
    }));
  }
  // Spawns a player object for every connected id, on the host.
  void SpawnPlayers() {
    engine::DeviceScope s(dev(0));
    for (ClientId id : core(0).ConnectedIds()) {
      NetObject* o = NetObject::Instantiate(PlayerPrefab());
      ASSERT_NE(o, nullptr);
      // Set before SpawnAsPlayer, so the value is part of the spawn and OnSpawned already sees it
      // instead of -1.
      o->GetComponent<Player>()->index = static_cast<std::int32_t>(id);
      ASSERT_TRUE(o->SpawnAsPlayer(id));
    }
  }
  // Steps frames until `done` holds; bounded by simulated time (and so by frame count).
  bool Run(const std::function<bool()>& done, double maxSeconds = 5) { return party.RunUntil(done, maxSeconds); }
  void Frames(int n) { party.StepFrames(n); }

  // Within a device scope, because game code always runs inside its device's frame.
  template <class F>
  void On(std::size_t i, F&& f) {
    engine::DeviceScope s(dev(i));
    f();
  }

  // Connection events of the device, separate from the `events` of its behaviours. Asking for a
  // device that logged nothing creates and returns an empty list.
  std::vector<std::string>& Events(std::size_t i) { return log[&dev(i)]; }

  engine::Party party;
  std::shared_ptr<LoopbackHub> hub;
  std::vector<std::shared_ptr<LoopbackTransport>> transports;
  std::map<engine::Device*, std::vector<std::string>> log;

 private:
  static std::string i2s(std::size_t i) { return "dev" + std::to_string(i); }
  // Takes its snapshot inside the connection handler, so tests can check which ids and players
  // were visible at that very moment. Ids are joined without a separator: 0, 1 and 2 read
  // "ids=012".
  void Log(engine::Device& d, const char* what, ClientId id) {
    NetCore& c = *d.FindService<NetCore>();
    std::string ids;
    for (ClientId k : c.ConnectedIds()) ids += std::to_string(k);
    int players = 0;
    for (ClientId k : c.ConnectedIds())
      if (c.Peer(k) && c.Peer(k)->playerObject) ++players;
    log[&d].push_back(engine::text::Format("{0} {1} ids={2} players={3}", what, id, ids, players));
  }
};

}  // namespace hummbox::net::test
