// The relay on a real loopback ENet port in this process, over the room service: admission by
// token only, forwarding with the relay's stamp, fan-out uploaded once, refusals with reasons,
// and the room ending with its host's link; then networking layers that meet through it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/engine/Party.h"
#include "platform/net/NetBehaviour.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"
#include "platform/sessions/RelayTransport.h"
#include "server/relay/Relay.h"
#include "server/rooms/RoomError.h"
#include "server/rooms/SqliteRoomStore.h"
#include "tests/support/net/AdmissionAttack.h"
#include "tests/support/net/ImpairingProxy.h"

using namespace hummbox;
using namespace hummbox::server;
using sessions::RelayFrame;
using sessions::RelayFrameType;

namespace {

class RelayTest : public ::testing::Test {
 protected:
  explicit RelayTest(relay::RelayConfig config = {}) : relay(rooms, std::move(config)) {
    std::string error;
    EXPECT_TRUE(relay.Start(error)) << error;
    thread = std::thread([this] { relay.Run(); });
    host = OpenRoom("ann");
    bob = rooms.JoinByCode("bob", host.room.code, {});
    cat = rooms.JoinByCode("cat", host.room.code, {});
  }
  // A room anybody with its code may join.
  rooms::RoomGrant OpenRoom(const std::string& hostPlayer) {
    sessions::RoomCreateOptions o;
    o.name = "Room of " + hostPlayer;
    auto grant = rooms.Create(hostPlayer, o);
    sessions::RoomChanges open;
    open.isLocked = false;
    rooms.Save(hostPlayer, grant.room.id, open);
    return grant;
  }
  ~RelayTest() override {
    relay.Stop();
    thread.join();
  }
  std::unique_ptr<sessions::RelayTransport> Link(const rooms::RoomGrant& g, bool asHost, std::string token = "",
                                                 bool start = true, std::uint16_t port = 0) {
    auto t = std::make_unique<sessions::RelayTransport>(sessions::RelayLinkConfig{
        "127.0.0.1", port ? port : relay.port(), g.room.id, token.empty() ? g.relayToken : token, 10, 10});
    if (start) {
      EXPECT_TRUE(asHost ? t->StartServer() : t->StartClient());
    }
    return t;
  }
  // The first event of `t` that `wanted` accepts (the others are skipped).
  static net::TransportEvent First(net::Transport& t, const std::function<bool(const net::TransportEvent&)>& wanted) {
    for (int i = 0; i < 16; ++i) {
      auto ev = Next(t);
      if (wanted(ev) || ev.reason == "(nothing came)") return ev;
    }
    return {};
  }
  // Polls until an event comes (at most 5 s).
  static net::TransportEvent Next(net::Transport& t) {
    net::TransportEvent ev;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      if (t.Poll(ev)) return ev;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ev.kind = net::TransportEvent::Kind::Disconnected;
    ev.reason = "(nothing came)";
    return ev;
  }
  // The host's link once the relay has admitted it (members are refused before that).
  static std::unique_ptr<sessions::RelayTransport> Admitted(std::unique_ptr<sessions::RelayTransport> t) {
    net::TransportEvent ev;
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!t->Admitted() && std::chrono::steady_clock::now() < until) {
      EXPECT_FALSE(t->Poll(ev));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(t->Admitted());
    return t;
  }
  // The host link of `hostGrant`'s room, admitted, and `memberGrant`'s link, seated: each has
  // heard its Connected.
  void Seated(const rooms::RoomGrant& hostGrant, const rooms::RoomGrant& memberGrant,
              std::unique_ptr<sessions::RelayTransport>& h, std::unique_ptr<sessions::RelayTransport>& m) {
    h = Admitted(Link(hostGrant, true));
    m = Link(memberGrant, false);
    ASSERT_EQ(Next(*m).kind, net::TransportEvent::Kind::Connected);
    ASSERT_EQ(Next(*h).kind, net::TransportEvent::Kind::Connected);
  }
  // A bare ENet link that sends whatever the test gives it; `unbounded`: its own caps let
  // through what it is given.
  std::unique_ptr<net::EnetTransport> Raw(bool unbounded = false) {
    net::EnetConfig c;
    c.address = "127.0.0.1";
    c.port = relay.port();
    c.connectTimeoutSeconds = 3;
    if (unbounded) {
      c.maxPacketBytes = 4 * 1024 * 1024;
      c.maxQueuedBytes = c.maxTotalQueuedBytes = 256 * 1024 * 1024;
    }
    auto t = std::make_unique<net::EnetTransport>(c);
    EXPECT_TRUE(t->StartClient());
    EXPECT_EQ(Next(*t).kind, net::TransportEvent::Kind::Connected);
    return t;
  }
  static std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
  // A member's bare link, admitted with its grant, whose own caps let through what it is given.
  std::unique_ptr<net::EnetTransport> Unbounded(const rooms::RoomGrant& g) {
    auto t = Raw(true);
    RelayFrame hello;
    hello.type = RelayFrameType::Hello;
    hello.roomId = g.room.id;
    hello.token = g.relayToken;
    t->Send(net::kServerPeer, EncodeRelayFrame(hello));
    auto welcome = Next(*t);
    EXPECT_EQ(welcome.kind, net::TransportEvent::Kind::Received);
    if (welcome.kind == net::TransportEvent::Kind::Received)
      EXPECT_EQ(sessions::DecodeRelayFrame(welcome.data).type, RelayFrameType::Welcome);
    return t;
  }
  static std::vector<std::uint8_t> ToHost(std::size_t bytes) {
    RelayFrame f;
    f.type = RelayFrameType::ToHost;
    f.payload.assign(bytes, 0x5A);
    return EncodeRelayFrame(f);
  }
  // Polls `t` until an event that `wanted` accepts, skipping the others (at most `seconds`).
  static std::optional<net::TransportEvent> Await(net::Transport& t,
                                                  const std::function<bool(const net::TransportEvent&)>& wanted,
                                                  double seconds = 10) {
    net::TransportEvent ev;
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
      if (!t.Poll(ev)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      if (wanted(ev)) return ev;
    }
    return std::nullopt;
  }
  static bool IsEnd(const net::TransportEvent& ev) { return ev.kind == net::TransportEvent::Kind::Disconnected; }

  rooms::SqliteRoomStore store{":memory:"};
  rooms::RoomService rooms{store};
  relay::Relay relay;
  std::thread thread;
  rooms::RoomGrant host, bob, cat;
};

TEST_F(RelayTest, MembersReachOnlyTheirHostUnderTheRelaysStampAndTheHostReachesAllAtOnce) {
  auto h = Admitted(Link(host, true));
  auto b = Link(bob, false);
  auto c = Link(cat, false);
  EXPECT_EQ(Next(*b).kind, net::TransportEvent::Kind::Connected);
  EXPECT_EQ(Next(*c).kind, net::TransportEvent::Kind::Connected);
  auto j1 = Next(*h), j2 = Next(*h);
  ASSERT_EQ(j1.kind, net::TransportEvent::Kind::Connected);
  ASSERT_EQ(j2.kind, net::TransportEvent::Kind::Connected);
  EXPECT_NE(j1.peer, j2.peer);

  b->Send(net::kServerPeer, Bytes("from bob"));
  auto got = Next(*h);
  EXPECT_EQ(got.kind, net::TransportEvent::Kind::Received);
  EXPECT_EQ(got.data, Bytes("from bob"));
  EXPECT_EQ(got.peer, j1.peer);  // bob joined first: the relay's stamp, not anything bob said

  // Fan-out reaches only members the host has addressed: one whose Joined had not reached the
  // host yet has not been told who it is. The link keeps the order, so "early" never comes.
  h->SendToAll(Bytes("early"));
  h->Send(j1.peer, Bytes("to bob"));
  h->Send(j2.peer, Bytes("to cat"));
  std::vector<std::uint8_t> big(60'000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
  auto frames = h->framesSent(), bytes = h->bytesSent();
  h->SendToAll(big);
  EXPECT_EQ(h->framesSent() - frames, 1u);  // uploaded once, whatever the members
  EXPECT_LT(h->bytesSent() - bytes, big.size() + 64);
  EXPECT_EQ(Next(*b).data, Bytes("to bob"));
  EXPECT_EQ(Next(*c).data, Bytes("to cat"));
  EXPECT_TRUE(Next(*b).data == big);
  EXPECT_TRUE(Next(*c).data == big);

  // A member that leaves through the service is cut off, and the host is told.
  rooms.Leave("cat", host.room.id);
  auto left = Next(*h);
  EXPECT_EQ(left.kind, net::TransportEvent::Kind::Disconnected);
  EXPECT_EQ(left.peer, j2.peer);
}

TEST_F(RelayTest, NobodyGetsInWithoutTheRightTokenAndAMemberCannotPoseAsTheHost) {
  auto h = Admitted(Link(host, true));
  auto forged = Link(bob, false, std::string(64, 'a'));
  auto ev = Next(*forged);
  EXPECT_EQ(ev.kind, net::TransportEvent::Kind::Disconnected);
  EXPECT_EQ(ev.reason, "Could not connect to the relay.");
  // Bob's own token as a host: the relay admits bob as the member he is, which the link refuses.
  auto poser = Link(bob, true);
  EXPECT_EQ(Next(*poser).reason, "Could not connect to the relay.");
  // A second host link for the room is refused too; the first stays.
  auto second = Link(host, true);
  EXPECT_EQ(Next(*second).reason, "Could not connect to the relay.");

  // A member that speaks host frames is cut off with a reason; the host hears why.
  auto raw = Raw();
  RelayFrame hello;
  hello.type = RelayFrameType::Hello;
  hello.roomId = host.room.id;
  hello.token = cat.relayToken;
  raw->Send(net::kServerPeer, EncodeRelayFrame(hello));
  auto welcome = Next(*raw);
  ASSERT_EQ(welcome.kind, net::TransportEvent::Kind::Received);
  EXPECT_EQ(sessions::DecodeRelayFrame(welcome.data).type, RelayFrameType::Welcome);
  RelayFrame kick;
  kick.type = RelayFrameType::HostKick;
  kick.member = 1;
  raw->Send(net::kServerPeer, EncodeRelayFrame(kick));
  auto bye = Next(*raw);
  ASSERT_EQ(bye.kind, net::TransportEvent::Kind::Received);
  EXPECT_EQ(sessions::DecodeRelayFrame(bye.data).reason, "Malformed message.");
  auto left = First(*h, [](const auto& ev) { return ev.reason == "Malformed message."; });
  EXPECT_EQ(left.kind, net::TransportEvent::Kind::Disconnected);
  // Cat's seat went with its link, as did bob's with the link that posed as the host.
  // (The relay hears of the poser's link ending in its own time.)
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (rooms.Get("ann", host.room.id).PlayerCount() != 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(rooms.Get("ann", host.room.id).PlayerCount(), 1);

  // Garbage before any hello: refused; the host's link is untouched.
  auto junk = Raw();
  junk->Send(net::kServerPeer, Bytes("\x07garbage"));
  auto refused = Next(*junk);
  ASSERT_EQ(refused.kind, net::TransportEvent::Kind::Received);
  EXPECT_EQ(sessions::DecodeRelayFrame(refused.data).reason, "Malformed message.");
  auto dan = rooms.JoinByCode("dan", host.room.code, {});
  auto d = Link(dan, false);
  EXPECT_EQ(Next(*d).kind, net::TransportEvent::Kind::Connected);
  EXPECT_TRUE(h->Admitted());
}

TEST_F(RelayTest, AMemberThatSendsAnOversizedMessageIsCutOffWithAReasonAndNobodyElseIs) {
  std::unique_ptr<sessions::RelayTransport> h, b;
  ASSERT_NO_FATAL_FAILURE(Seated(host, bob, h, b));
  // A second room, which must not notice.
  auto eve = OpenRoom("eve");
  auto fay = rooms.JoinByCode("fay", eve.room.code, {});
  std::unique_ptr<sessions::RelayTransport> h2, f;
  ASSERT_NO_FATAL_FAILURE(Seated(eve, fay, h2, f));

  // Dan's own end lets through what the relay's cap refuses.
  auto dan = rooms.JoinByCode("dan", host.room.code, {});
  net::EnetConfig rc;
  rc.address = "127.0.0.1";
  rc.port = relay.port();
  rc.connectTimeoutSeconds = 3;
  rc.maxPacketBytes = 1024 * 1024;
  net::EnetTransport raw(rc);
  ASSERT_TRUE(raw.StartClient());
  ASSERT_EQ(Next(raw).kind, net::TransportEvent::Kind::Connected);
  RelayFrame hello;
  hello.type = RelayFrameType::Hello;
  hello.roomId = host.room.id;
  hello.token = dan.relayToken;
  raw.Send(net::kServerPeer, EncodeRelayFrame(hello));
  ASSERT_EQ(sessions::DecodeRelayFrame(Next(raw).data).type, RelayFrameType::Welcome);
  auto seat = Next(*h);
  ASSERT_EQ(seat.kind, net::TransportEvent::Kind::Connected);
  RelayFrame big;
  big.type = RelayFrameType::ToHost;
  big.payload.assign(200'000, 0x5A);
  raw.Send(net::kServerPeer, EncodeRelayFrame(big));
  // The host hears dan leave with the reason, soon (not at dan's time-out), and gets none of it.
  auto left = Next(*h);
  EXPECT_EQ(left.kind, net::TransportEvent::Kind::Disconnected);
  EXPECT_EQ(left.peer, seat.peer);
  EXPECT_EQ(left.reason, "Message limit exceeded.");
  // Dan is told why too, at once.
  auto told = Await(raw, IsEnd, 5);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->reason, "Message limit exceeded.");

  // Everybody else still talks.
  EXPECT_TRUE(h->Admitted());
  b->Send(net::kServerPeer, Bytes("still here"));
  EXPECT_EQ(Next(*h).data, Bytes("still here"));
  f->Send(net::kServerPeer, Bytes("other room"));
  EXPECT_EQ(Next(*h2).data, Bytes("other room"));
}

TEST_F(RelayTest, AMemberThatComesBeforeItsHostIsWelcomedWhenTheHostIsIn) {
  auto b = Link(bob, false);
  net::TransportEvent ev;
  for (int i = 0; i < 200; ++i) {
    EXPECT_FALSE(b->Poll(ev));  // admitted, not welcomed: nothing yet
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  auto h = Link(host, true);
  // Both links are polled: the host's hello goes out from its own Poll.
  bool memberIn = false, hostSawIt = false;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(memberIn && hostSawIt) && std::chrono::steady_clock::now() < until) {
    if (h->Poll(ev)) hostSawIt = ev.kind == net::TransportEvent::Kind::Connected;
    if (b->Poll(ev)) memberIn = ev.kind == net::TransportEvent::Kind::Connected;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(memberIn);
  EXPECT_TRUE(hostSawIt);
}

TEST_F(RelayTest, TheRoomEndsWithItsHostsLinkAndEveryMemberIsToldWhy) {
  auto h = Admitted(Link(host, true));
  auto b = Link(bob, false);
  EXPECT_EQ(Next(*b).kind, net::TransportEvent::Kind::Connected);
  EXPECT_EQ(Next(*h).kind, net::TransportEvent::Kind::Connected);
  h->BeginShutdown(false);
  auto gone = Next(*b);
  EXPECT_EQ(gone.kind, net::TransportEvent::Kind::Disconnected);
  EXPECT_EQ(gone.reason, "The host closed the room.");
  EXPECT_THROW(rooms.Get("ann", host.room.id), ServiceError);
}

TEST_F(RelayTest, TakesCrossByteExactThroughLossAndDelayAndForgedDatagramsAreDropped) {
  hummbox::testing::Impairment bad{0.2, 0.1, 7};
  hummbox::testing::ImpairingProxy hostPath(relay.port(), bad);
  bad.seed = 8;
  hummbox::testing::ImpairingProxy memberPath(relay.port(), bad);
  auto h = Admitted(Link(host, true, "", true, hostPath.Port()));
  auto b = Link(bob, false, "", true, memberPath.Port());
  ASSERT_EQ(Next(*b).kind, net::TransportEvent::Kind::Connected);
  ASSERT_EQ(Next(*h).kind, net::TransportEvent::Kind::Connected);

  // Datagrams from bob's address that bob's keys did not seal go nowhere.
  memberPath.Inject(Bytes("forged from bob's address"));
  auto captured = memberPath.Captured();
  if (!captured.empty()) {
    captured.back() ^= 0x5A;
    memberPath.Inject(captured);
  }

  // A take in the game's 24000-byte chunks, member to host (a fifth of a full 2.6 MB take, which
  // keeps the test short).
  std::vector<std::uint8_t> take(520'000);
  for (std::size_t i = 0; i < take.size(); ++i) take[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  for (std::size_t at = 0; at < take.size(); at += 24000)
    b->Send(net::kServerPeer, {take.begin() + at, take.begin() + std::min(take.size(), at + 24000)});
  std::vector<std::uint8_t> got;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  net::TransportEvent ev;
  while (got.size() < take.size() && std::chrono::steady_clock::now() < until) {
    if (!h->Poll(ev)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    ASSERT_EQ(ev.kind, net::TransportEvent::Kind::Received) << ev.reason;
    got.insert(got.end(), ev.data.begin(), ev.data.end());
  }
  EXPECT_TRUE(got == take) << got.size() << " of " << take.size() << " bytes";
  EXPECT_TRUE(b->Admitted());
}

// A networked object whose host tells every client a blob.
class Blob : public net::NetBehaviour {
 public:
  net::ClientRpc<net::Bytes> TellClientRpc{this, &Blob::OnTell};
  std::vector<std::vector<std::uint8_t>> heard;

 private:
  void OnTell(net::Bytes b) { heard.push_back(b ? *b : std::vector<std::uint8_t>{}); }
};

TEST_F(RelayTest, TheHostsLayerUploadsWhatGoesToAllOnceAndEveryMemberGetsItByteExact) {
  engine::Party party;
  std::vector<engine::Device*> devices;
  for (const char* name : {"host", "bob", "cat", "dan"}) {
    auto& d = party.AddDevice(party.Config(name));
    d.scenes().Register("Blob", [](engine::Device& dev) {
      auto* g = dev.CreateObject("Blob");
      g->AddComponent<net::NetObject>();
      g->AddComponent<Blob>();
    });
    net::NetCore::Install(d);
    devices.push_back(&d);
  }
  auto core = [&](std::size_t i) -> net::NetCore& { return *devices[i]->FindService<net::NetCore>(); };
  auto blob = [&](std::size_t i) { return devices[i]->FindObjectOfType<Blob>(true); };
  auto dan = rooms.JoinByCode("dan", host.room.code, {});
  std::shared_ptr<sessions::RelayTransport> link = Link(host, true, "", false);
  {
    engine::DeviceScope scope(*devices[0]);
    ASSERT_TRUE(core(0).StartHost(link));
    ASSERT_EQ(core(0).Scenes()->LoadForAll("Blob"), net::SceneLoadStatus::Started);
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!link->Admitted() && std::chrono::steady_clock::now() < until) party.StepFrame();
  const rooms::RoomGrant* grants[] = {&bob, &cat, &dan};
  for (std::size_t i = 1; i < 4; ++i) {
    engine::DeviceScope scope(*devices[i]);
    ASSERT_TRUE(core(i).StartClient(std::shared_ptr<net::Transport>(Link(*grants[i - 1], false, "", false))));
  }
  auto allIn = [&] {
    for (std::size_t i = 1; i < 4; ++i)
      if (!core(i).IsConnected() || !blob(i) || !blob(i)->IsSpawned()) return false;
    return core(0).ConnectedIds().size() == 4;
  };
  until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!allIn() && std::chrono::steady_clock::now() < until) {
    party.StepFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(allIn());

  std::vector<std::uint8_t> data(40'000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 131 + (i >> 9));
  auto bytes = link->bytesSent();
  {
    engine::DeviceScope scope(*devices[0]);
    blob(0)->TellClientRpc(data);
    party.StepFrame();  // the frame's end sends it
  }
  // Once, not once per member (the rest of the frame's traffic is a few small messages).
  EXPECT_LT(link->bytesSent() - bytes, data.size() + 1024);
  auto heardAll = [&] {
    for (std::size_t i = 1; i < 4; ++i)
      if (blob(i)->heard.empty()) return false;
    return true;
  };
  until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!heardAll() && std::chrono::steady_clock::now() < until) {
    party.StepFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (std::size_t i = 1; i < 4; ++i) {
    ASSERT_EQ(blob(i)->heard.size(), 1u) << i;
    EXPECT_TRUE(blob(i)->heard[0] == data) << i;
  }
}

TEST_F(RelayTest, TwoNetworkingLayersMeetThroughTheRelay) {
  engine::Party party;
  auto& hd = party.AddDevice(party.Config("host"));
  auto& md = party.AddDevice(party.Config("member"));
  auto& hostCore = net::NetCore::Install(hd);
  auto& memberCore = net::NetCore::Install(md);
  {
    engine::DeviceScope scope(hd);
    std::shared_ptr<sessions::RelayTransport> link = Link(host, true, "", false);
    ASSERT_TRUE(hostCore.StartHost(link));
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!link->Admitted() && std::chrono::steady_clock::now() < until) party.StepFrame();
  }
  {
    engine::DeviceScope scope(md);
    ASSERT_TRUE(memberCore.StartClient(std::shared_ptr<net::Transport>(Link(bob, false, "", false))));
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!memberCore.IsConnected() && std::chrono::steady_clock::now() < until) {
    party.StepFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(memberCore.IsConnected()) << memberCore.LastDisconnectReason();
  EXPECT_EQ(memberCore.LocalId(), 1u);
  EXPECT_EQ(hostCore.ConnectedIds(), (std::vector<net::ClientId>{0, 1}));
  {
    engine::DeviceScope scope(hd);
    hostCore.Shutdown(false);
  }
  until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (memberCore.IsRunning() && std::chrono::steady_clock::now() < until) {
    party.StepFrame();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(memberCore.IsRunning());
  EXPECT_EQ(memberCore.LastDisconnectReason(), "The host closed the room.");
}

// Rooms whose relay keeps little for each connection, and a host on a slow path.
class SmallQueueRelayTest : public RelayTest {
 protected:
  SmallQueueRelayTest() : RelayTest(SmallQueues()) {}
  static relay::RelayConfig SmallQueues() {
    relay::RelayConfig c;
    c.maxQueuedBytes = 1024 * 1024;
    return c;
  }
};

}  // namespace

namespace hummbox::testing {
void PrintTo(const AttackPlan& p, std::ostream* out) {
  *out << p.cookieSockets << " cookie sockets, " << p.idleConnections << " idle connections, " << p.spoofedHellos
       << " spoofed hellos";
}
}  // namespace hummbox::testing

namespace {

// A relay of few connections; one address keeps trying to hold its admission.
class AttackedRelayTest : public RelayTest, public ::testing::WithParamInterface<hummbox::testing::AttackPlan> {
 protected:
  AttackedRelayTest() : RelayTest(relay::RelayConfig{.maxConnections = 16}) {}
};

// A room's host and member from another address still get in (the attack's own address, or many
// that never answer).
TEST_P(AttackedRelayTest, AHostAndItsMemberStillGetIn) {
  hummbox::testing::AdmissionAttack attack(relay.port(), GetParam());
  std::this_thread::sleep_for(std::chrono::seconds(1));  // the attack has what it can hold by now
  auto h = Link(host, true);
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  for (net::TransportEvent ev; !h->Admitted() && std::chrono::steady_clock::now() < until; h->Poll(ev))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(h->Admitted());
  auto m = Link(bob, false);
  EXPECT_TRUE(Await(
      *m, [](const net::TransportEvent& ev) { return ev.kind == net::TransportEvent::Kind::Connected; }, 8));
  if (GetParam().idleConnections > 0) EXPECT_GT(attack.IdleConnects(), 0u);  // it did get connections
  if (GetParam().spoofedHellos > 0) {  // and spoofed hellos are mostly dropped unanswered
    EXPECT_GT(attack.SpoofedSent(), 10000u);
    EXPECT_LT(attack.ChallengesToSpoofed(), attack.SpoofedSent() / 4);
  }
}

INSTANTIATE_TEST_SUITE_P(Attacks, AttackedRelayTest,
                         ::testing::Values(hummbox::testing::AttackPlan{.cookieSockets = 16},
                                           hummbox::testing::AttackPlan{.idleConnections = 32},
                                           hummbox::testing::AttackPlan{.spoofedSources = 64, .spoofedHellos = 40000}),
                         [](const auto& info) {
                           return info.param.cookieSockets     ? "CookieStorm"
                                  : info.param.idleConnections ? "IdleReconnects"
                                                               : "SpoofedHellos";
                         });

TEST_F(SmallQueueRelayTest, AMemberThatFloodsItsHostIsEndedWithTheReasonAndTheRoomGoesOn) {
  // The host's path is slow, so what a member sends piles up on the host's link at the relay.
  hummbox::testing::ImpairingProxy hostPath(relay.port(), {0, 0.02, 3});
  auto h = Admitted(Link(host, true, "", true, hostPath.Port()));
  auto c = Link(cat, false);
  ASSERT_EQ(Next(*c).kind, net::TransportEvent::Kind::Connected);
  auto catSeat = Next(*h);
  ASSERT_EQ(catSeat.kind, net::TransportEvent::Kind::Connected);
  auto eve = OpenRoom("eve");
  auto fay = rooms.JoinByCode("fay", eve.room.code, {});
  std::unique_ptr<sessions::RelayTransport> h2, f;
  ASSERT_NO_FATAL_FAILURE(Seated(eve, fay, h2, f));

  auto flooder = Unbounded(bob);
  auto bobSeat = Await(*h, [](const auto& ev) { return ev.kind == net::TransportEvent::Kind::Connected; });
  ASSERT_TRUE(bobSeat);
  // Twenty times what the relay keeps for one connection, as fast as bob's link takes it.
  for (int i = 0; i < 320; ++i) flooder->Send(net::kServerPeer, ToHost(64'000));

  auto told = Await(*flooder, IsEnd);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->reason, "Message limit exceeded.");
  auto left = Await(*h, [&](const auto& ev) { return IsEnd(ev); });
  ASSERT_TRUE(left);
  EXPECT_EQ(left->peer, bobSeat->peer);
  EXPECT_EQ(left->reason, "Message limit exceeded.");

  // The host and cat still talk both ways, and the other room never noticed.
  EXPECT_TRUE(h->Admitted());
  c->Send(net::kServerPeer, Bytes("cat here"));
  auto heard = Await(*h, [](const auto& ev) { return !IsEnd(ev); });
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->peer, catSeat.peer);
  EXPECT_EQ(heard->data, Bytes("cat here"));
  h->Send(catSeat.peer, Bytes("host here"));
  EXPECT_EQ(Next(*c).data, Bytes("host here"));
  f->Send(net::kServerPeer, Bytes("other room"));
  EXPECT_EQ(Next(*h2).data, Bytes("other room"));
  EXPECT_TRUE(h2->Admitted());
}

TEST_F(SmallQueueRelayTest, AMessageLargerThanTheWholeQueueEndsItsSenderWithTheReason) {
  auto h = Admitted(Link(host, true));
  auto flooder = Unbounded(bob);
  auto seat = Next(*h);
  ASSERT_EQ(seat.kind, net::TransportEvent::Kind::Connected);
  flooder->Send(net::kServerPeer, ToHost(2 * 1024 * 1024));
  auto told = Await(*flooder, IsEnd, 5);  // well before any time-out
  ASSERT_TRUE(told);
  EXPECT_EQ(told->reason, "Message limit exceeded.");
  auto left = Next(*h);
  EXPECT_EQ(left.kind, net::TransportEvent::Kind::Disconnected);
  EXPECT_EQ(left.reason, "Message limit exceeded.");
  EXPECT_TRUE(h->Admitted());
}

TEST_F(RelayTest, AGrantOlderThanTheLockGetsInOnlyForAPlayerWhoWasInTheRoom) {
  std::unique_ptr<sessions::RelayTransport> h, b;
  ASSERT_NO_FATAL_FAILURE(Seated(host, bob, h, b));
  sessions::RoomChanges lock;
  lock.isLocked = true;
  rooms.Save("ann", host.room.id, lock);

  // Cat joined before the lock but was not in the room at it: refused, and its seat freed.
  auto c = Link(cat, false);
  auto refused = Next(*c);
  EXPECT_EQ(refused.kind, net::TransportEvent::Kind::Disconnected);
  EXPECT_EQ(refused.reason, "Could not connect to the relay.");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (rooms.Get("ann", host.room.id).PlayerCount() != 2 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(rooms.Get("ann", host.room.id).PlayerCount(), 2);
  EXPECT_THROW(rooms.Get("cat", host.room.id), rooms::RoomError);

  // Bob was: his new link replaces the old one, with his seat.
  auto again = Link(bob, false);
  EXPECT_EQ(Next(*again).kind, net::TransportEvent::Kind::Connected);
  again->Send(net::kServerPeer, Bytes("back"));
  auto heard = Await(*h, [](const auto& ev) { return ev.kind == net::TransportEvent::Kind::Received; });
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->data, Bytes("back"));
}

}  // namespace
