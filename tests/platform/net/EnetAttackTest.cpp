// The ENet path under attack: floods, queues that must stay bounded, silent connects, forged
// datagrams. Every loop here is bounded in count and in real time.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "platform/net/EnetSocketShim.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/Protocol.h"
#include "platform/net/SealedSocket.h"
#include "tests/platform/net/NetFixture.h"
#include "tests/support/net/AdmissionAttack.h"
#include "tests/support/net/ImpairingProxy.h"
#include "tests/support/net/RawClient.h"

namespace hummbox::net::test {
namespace {

using testing::RawClient;
using Clock = std::chrono::steady_clock;

// Steps the party (and whatever `alsoEachFrame` does) with a short real pause per frame until
// `done`, at most `maxRealSeconds`.
bool RunReal(NetParty& p, const std::function<bool()>& done, double maxRealSeconds,
             const std::function<void()>& alsoEachFrame = {}) {
  auto deadline = Clock::now() + std::chrono::duration<double>(maxRealSeconds);
  for (int frame = 0; frame < 200000 && Clock::now() < deadline; ++frame) {
    p.Frames(1);
    if (alsoEachFrame) alsoEachFrame();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Until `done` or `maxRealSeconds`, servicing `client`.
bool Until(RawClient& client, const std::function<bool()>& done, double maxRealSeconds) {
  auto deadline = Clock::now() + std::chrono::duration<double>(maxRealSeconds);
  while (Clock::now() < deadline) {
    client.Service(2);
    if (done()) return true;
  }
  return false;
}

// A host on a free port with "Game" loaded, and device 1 joined as an honest client.
struct EnetRoom {
  explicit EnetRoom(EnetConfig hostConfig = {}) : p(2) {
    hostConfig.port = 0;
    host = std::make_shared<EnetTransport>(hostConfig);
    p.On(0, [&] {
      p.core(0).Config().helloSeconds = 1;
      EXPECT_TRUE(p.core(0).StartHost(host));
      EXPECT_EQ(p.core(0).Scenes()->LoadForAll("Game"), SceneLoadStatus::Started);
    });
    p.Frames(1);
  }
  bool JoinHonest(double maxRealSeconds = 10) {
    EnetConfig c;
    c.port = host->BoundPort();
    p.On(1, [&] { EXPECT_TRUE(p.core(1).StartClient(std::make_shared<EnetTransport>(c))); });
    return RunReal(
        p, [&] { return p.core(1).IsConnected() && p.Find<Controller>(1) && p.Find<Controller>(1)->IsSpawned(); },
        maxRealSeconds);
  }
  NetParty p;
  std::shared_ptr<EnetTransport> host;
};

std::vector<std::uint8_t> PingFrame(std::size_t messages) {
  ByteWriter body;
  body.WriteF64(1.0);
  ByteWriter frame;
  for (std::size_t i = 0; i < messages; ++i) protocol::AppendMessage(frame, protocol::Msg::Ping, body.data());
  return frame.Take();
}

// One peer floods full frames of pings after a valid hello: it is cut off with a reason, the
// host keeps its frame and the honest client keeps playing.
TEST(EnetAttack, AFloodingPeerIsDisconnectedAndTheHostKeepsServingOthers) {
  EnetRoom room;
  ASSERT_TRUE(room.JoinHonest());
  RawClient attacker(room.host->BoundPort());
  ASSERT_TRUE(RunReal(
      room.p, [&] { return attacker.connected; }, 5, [&] { attacker.Service(1); }));
  attacker.Send(RawClient::Hello());
  auto flood = PingFrame(60000 / 11);
  for (int i = 0; i < 400 && !attacker.disconnected; ++i) {
    attacker.Send(flood);
    attacker.Service(1);
    room.p.Frames(1);
  }
  ASSERT_TRUE(RunReal(
      room.p, [&] { return attacker.disconnected; }, 10, [&] { attacker.Service(1); }));
  EXPECT_TRUE(room.p.dev(0).log().ContainsPrefix("Disconnecting client 2: Message limit exceeded."));
  // The honest client is still served.
  room.p.On(1, [&] { room.p.Find<Controller>(1)->VoteServerRpc(3, true); });
  ASSERT_TRUE(RunReal(
      room.p,
      [&] {
        auto& e = room.p.Find<Controller>(0)->events;
        return std::find(e.begin(), e.end(), "vote 3 True from 1") != e.end();
      },
      5));
  EXPECT_TRUE(room.p.core(1).IsConnected());
}

// A host transport on a free port with 1 MB caps.
EnetConfig SmallQueues() {
  EnetConfig config;
  config.port = 0;
  config.maxQueuedBytes = 1 << 20;
  return config;
}

// The host's game thread stops taking packets; a peer that keeps sending is cut off by the
// transport at its cap, and what waits never passes it.
TEST(EnetAttack, TheReceiveQueueIsBoundedPerConnection) {
  EnetConfig config = SmallQueues();
  EnetTransport host(config);
  ASSERT_TRUE(host.StartServer());
  RawClient attacker(host.BoundPort());
  ASSERT_TRUE(Until(
      attacker, [&] { return attacker.connected; }, 5));
  std::vector<std::uint8_t> packet(60000, 1);
  std::size_t most = 0;
  for (int i = 0; i < 100 && !attacker.disconnected; ++i) {
    attacker.Send(packet);
    attacker.Service(2);
    most = std::max(most, host.QueueStats().receivedBytes);
  }
  EXPECT_LE(most, config.maxQueuedBytes);
  bool cutOff = false;
  TransportEvent ev;
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (!cutOff && Clock::now() < deadline) {
    while (host.Poll(ev))
      cutOff |= ev.kind == TransportEvent::Kind::Disconnected && ev.reason == "Message limit exceeded.";
    attacker.Service(2);
  }
  EXPECT_TRUE(cutOff);
}

// A peer that stops acknowledging while the host keeps sending to it: cut off at the cap of
// unacknowledged data, not held for good.
TEST(EnetAttack, TheSendQueueIsBoundedPerConnection) {
  EnetConfig config = SmallQueues();
  EnetTransport host(config);
  ASSERT_TRUE(host.StartServer());
  RawClient slow(host.BoundPort(), true, 1000);
  ASSERT_TRUE(Until(
      slow, [&] { return slow.connected; }, 5));
  TransportEvent ev;
  PeerHandle peer = 0;
  auto deadline = Clock::now() + std::chrono::seconds(5);
  while (peer == 0 && Clock::now() < deadline) {
    if (host.Poll(ev) && ev.kind == TransportEvent::Kind::Connected) peer = ev.peer;
    slow.Service(1);
  }
  ASSERT_NE(peer, 0u);
  bool cutOff = false;
  std::size_t most = 0;
  for (int i = 0; i < 200 && !cutOff; ++i) {
    host.Send(peer, std::vector<std::uint8_t>(20000, 2));  // the slow peer is no longer serviced
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    most = std::max(most, host.QueueStats().sendingBytes);
    while (host.Poll(ev))
      cutOff |= ev.kind == TransportEvent::Kind::Disconnected && ev.reason == "Message limit exceeded.";
  }
  EXPECT_TRUE(cutOff);
  EXPECT_LE(most, config.maxQueuedBytes);
}

// Connections that never say hello, and bare connect datagrams, do not keep a player of another
// address out.
TEST(EnetAttack, SilentConnectionsDoNotHoldTheSlots) {
  EnetRoom room;
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 8; ++i)
    silent.push_back(std::make_unique<RawClient>(room.host->BoundPort(), true, 0, "127.0.1.1"));
  std::vector<std::unique_ptr<RawClient>> bare;
  for (int i = 0; i < 8; ++i)
    bare.push_back(std::make_unique<RawClient>(room.host->BoundPort(), false, 0, "127.0.1.1"));
  auto serviceAll = [&] {
    for (auto& c : silent) c->Service(0);
    for (auto& c : bare) c->Service(0);
  };
  RunReal(
      room.p, [] { return false; }, 0.5, serviceAll);
  ASSERT_TRUE(room.JoinHonest(8));
}

// One address keeps trying to hold the admission (with its cookies answered, or connections that
// idle and come back the moment they are ended), or hellos come from many addresses that never
// answer: an honest player from another address still gets in, and the spoofed hellos are
// mostly dropped unanswered.
TEST(EnetAttack, AnHonestPlayerGetsInWhileTheAdmissionIsAttacked) {
  const struct {
    const char* what;
    testing::AttackPlan plan;
  } cases[] = {
      {"cookie storm", {.cookieSockets = 8}},
      {"idle connections that reconnect", {.idleConnections = 16}},
      {"spoofed hellos", {.spoofedSources = 64, .spoofedHellos = 40000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EnetRoom room;
    testing::AdmissionAttack attack(room.host->BoundPort(), c.plan);
    RunReal(
        room.p, [] { return false; }, 1);  // the attack has what it can hold by now
    EXPECT_TRUE(room.JoinHonest(8));
    if (c.plan.idleConnections > 0) EXPECT_GT(attack.IdleConnects(), 0u);  // it did get connections
    if (c.plan.spoofedHellos > 0) {
      EXPECT_GT(attack.SpoofedSent(), 10000u);
      EXPECT_LT(attack.ChallengesToSpoofed(), attack.SpoofedSent() / 4);
    }
  }
}

// A datagram with the honest client's address and port but not its keys: dropped, and the
// client is neither kicked nor heard to say anything.
TEST(EnetAttack, AForgedDatagramFromAPlayersAddressIsDropped) {
  EnetRoom room;
  testing::ImpairingProxy proxy(room.host->BoundPort(), {});
  EnetConfig c;
  c.port = proxy.Port();
  room.p.On(1, [&] { ASSERT_TRUE(room.p.core(1).StartClient(std::make_shared<EnetTransport>(c))); });
  ASSERT_TRUE(RunReal(
      room.p, [&] { return room.p.core(1).IsConnected() && room.p.Find<Controller>(1); }, 10));
  RunReal(
      room.p, [] { return false; }, 0.3);

  // What a forger on the path writes: the client's ENet header, then an unsequenced packet that
  // holds a bad frame (which kicks its sender).
  std::vector<std::uint8_t> seen = proxy.Captured();
  ASSERT_GE(seen.size(), 4u);
  std::vector<std::uint8_t> forged{static_cast<std::uint8_t>(seen[0] & 0x3f), seen[1]};
  const std::uint8_t frame[] = {0xee, 0x00};
  std::uint8_t command[] = {
      static_cast<std::uint8_t>(ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED) | ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED,
      0,
      0,
      0,
      0,
      7,
      0,
      sizeof frame};
  forged.insert(forged.end(), std::begin(command), std::end(command));
  forged.insert(forged.end(), std::begin(frame), std::end(frame));
  proxy.Inject(forged);
  proxy.Inject(seen);  // a replay of what it really sent
  seen.back() ^= 1;    // and a changed copy
  proxy.Inject(seen);
  RunReal(
      room.p, [] { return false; }, 1);
  EXPECT_TRUE(room.p.core(1).IsConnected());
  EXPECT_EQ(room.p.core(0).ConnectedIds(), (std::vector<ClientId>{0, 1}));
  EXPECT_FALSE(room.p.dev(0).log().ContainsPrefix("Disconnecting client"));
}

// The first event of `t` that `wanted` accepts, polling at most `seconds`.
std::optional<TransportEvent> AwaitEvent(EnetTransport& t, const std::function<bool(const TransportEvent&)>& wanted,
                                         double seconds = 5) {
  TransportEvent ev;
  auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < deadline) {
    if (!t.Poll(ev)) {
      t.WaitForEvent(0.002);
      continue;
    }
    if (wanted(ev)) return ev;
  }
  return std::nullopt;
}

bool IsConnect(const TransportEvent& ev) {
  return ev.kind == TransportEvent::Kind::Connected;
}
bool IsEnd(const TransportEvent& ev) {
  return ev.kind == TransportEvent::Kind::Disconnected;
}

// A client whose own caps let through what it is given.
std::unique_ptr<EnetTransport> LooseClient(std::uint16_t port) {
  EnetConfig c;
  c.port = port;
  c.maxPacketBytes = 4 << 20;
  c.maxQueuedBytes = c.maxTotalQueuedBytes = 64 << 20;
  return std::make_unique<EnetTransport>(c);
}

// A packet above the host's cap, and one above its whole queue: refused at once, and the sender
// hears why (rather than resending into silence until it times out).
TEST(EnetAttack, APacketOverTheCapEndsItsSenderAndBothEndsSayWhy) {
  for (std::size_t bytes : {std::size_t{200'000}, std::size_t{3 << 20}}) {
    SCOPED_TRACE(bytes);
    EnetTransport host(SmallQueues());
    ASSERT_TRUE(host.StartServer());
    auto client = LooseClient(host.BoundPort());
    ASSERT_TRUE(client->StartClient());
    ASSERT_TRUE(AwaitEvent(*client, IsConnect));
    ASSERT_TRUE(AwaitEvent(host, IsConnect));
    client->Send(kServerPeer, std::vector<std::uint8_t>(bytes, 7));
    auto told = AwaitEvent(*client, IsEnd, 3);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->reason, "Message limit exceeded.");
    auto ended = AwaitEvent(host, IsEnd, 3);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->reason, "Message limit exceeded.");
    EXPECT_EQ(host.QueueStats().receivedBytes, 0u);
  }
}

// A host with two links: `slow`, a client that acknowledges nothing once connected, and
// `other`, an ordinary client; their peers as the host saw them connect. With two I/O threads
// the two links are on different ones (a handle tells its thread: handle - 1 modulo their
// count), so what one is charged for the other crosses threads.
class EnetAttackTwoLinks : public ::testing::TestWithParam<std::size_t> {
 protected:
  static EnetConfig HostConfig() {
    EnetConfig c = SmallQueues();
    c.ioThreads = GetParam();
    return c;
  }

  void SetUp() override {
    ASSERT_TRUE(host.StartServer());
    slow = std::make_unique<RawClient>(host.BoundPort(), true, 1000);
    TransportEvent ev;
    auto connected = [&] {
      slow->Service(1);
      return host.Poll(ev) && IsConnect(ev);
    };
    ASSERT_TRUE(Until(*slow, connected, 5));
    slowPeer = ev.peer;
    // Let in, as a game lets its players in: a client that comes next from this address is not
    // held back by the ones before it.
    host.Welcomed(slowPeer);
    // The kernel picks the thread by address and port: a new client until one is on the other.
    for (int tries = 0; tries < 16 && !otherPeer; ++tries) {
      other = LooseClient(host.BoundPort());
      ASSERT_TRUE(other->StartClient());
      ev = {};
      ASSERT_TRUE(Until(*slow, connected, 5));
      host.Welcomed(ev.peer);
      if ((ev.peer - 1) % GetParam() != (slowPeer - 1) % GetParam() || GetParam() == 1)
        otherPeer = ev.peer;
      else
        host.DisconnectPeer(ev.peer);
    }
    ASSERT_NE(otherPeer, 0u) << "no client landed on the other I/O thread";
  }

  EnetTransport host{HostConfig()};
  std::unique_ptr<RawClient> slow;
  std::unique_ptr<EnetTransport> other;
  PeerHandle slowPeer{}, otherPeer{};
};

INSTANTIATE_TEST_SUITE_P(IoThreads, EnetAttackTwoLinks, ::testing::Values(1, 2),
                         [](const auto& info) { return "Threads" + std::to_string(info.param); });

// What the host sends one connection for another is charged to that other one: past its cap,
// the payer is ended and the connection the bytes went to stays.
TEST_P(EnetAttackTwoLinks, BytesSentForAnotherConnectionAreChargedToIt) {
  PeerHandle payerPeer = otherPeer;
  TransportEvent ev;
  std::size_t most = 0;
  std::optional<TransportEvent> cut;
  for (int i = 0; i < 200 && !cut; ++i) {
    host.SendFor(slowPeer, std::vector<std::uint8_t>(20000, 3), payerPeer);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    most = std::max(most, host.QueueOf(payerPeer).chargedBytes);
    while (!cut && host.Poll(ev))
      if (IsEnd(ev)) cut = ev;
  }
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->peer, payerPeer);
  EXPECT_EQ(cut->reason, "Message limit exceeded.");
  EXPECT_LE(most, SmallQueues().maxQueuedBytes);
  EXPECT_GT(host.QueueOf(slowPeer).sendingBytes, 0u);  // its link still holds what it was sent
  auto told = AwaitEvent(*other, IsEnd, 3);
  ASSERT_TRUE(told);
  EXPECT_EQ(told->reason, "Message limit exceeded.");
}

// What a connection already gone sent for another (its last packets, still on their way when it
// was ended) goes while the other link has room and is dropped beyond it: that link stays.
TEST_P(EnetAttackTwoLinks, BytesLeftByAGoneConnectionDoNotEndTheLinkTheyGoTo) {
  PeerHandle gonePeer = otherPeer;
  TransportEvent ev;
  host.DisconnectPeer(gonePeer);
  ASSERT_TRUE(AwaitEvent(*other, IsEnd, 3));
  std::optional<TransportEvent> cut;
  for (int i = 0; i < 200 && !cut; ++i) {
    host.SendFor(slowPeer, std::vector<std::uint8_t>(20000, 5), gonePeer);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (!cut && host.Poll(ev))
      if (IsEnd(ev) && ev.peer == slowPeer) cut = ev;
  }
  EXPECT_FALSE(cut) << cut->reason;
  EXPECT_GT(host.QueueOf(slowPeer).sendingBytes, 0u);
  EXPECT_LE(host.QueueOf(slowPeer).sendingBytes, SmallQueues().maxQueuedBytes);
  host.Send(slowPeer, {1, 2, 3});  // and it still takes its own traffic
  EXPECT_FALSE(AwaitEvent(host, [&](const TransportEvent& e) { return IsEnd(e) && e.peer == slowPeer; }, 0.3));
}

// Sends `datagram` to 127.0.0.1:`port` from a socket of its own.
void SendRaw(std::uint16_t port, const std::vector<std::uint8_t>& datagram) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  EXPECT_EQ(sendto(s, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(datagram.size()));
  close(s);
}

// The first byte of the key exchange's answer to `hello` sent from `s` to 127.0.0.1:`port`
// (0: none within half a second), its bytes in `answer`.
std::uint8_t Exchange(int s, std::uint16_t port, const std::vector<std::uint8_t>& hello,
                      std::vector<std::uint8_t>& answer) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(port);
  sendto(s, hello.data(), hello.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  timeval wait{0, 500000};
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  answer.assign(128, 0);
  ssize_t n = recv(s, answer.data(), answer.size(), 0);
  answer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return answer.empty() ? 0 : answer[0];
}

// A stranger that answered the cookie got a lane and let it go silent: the same cookie does not
// make another, and a new hello of its own is answered as any.
TEST(EnetAttack, ACookieMakesOneLaneOnce) {
  EnetTransport host(EnetConfig{.port = 0, .helloSeconds = 0.2});  // a silent lane goes after 0.2 s
  ASSERT_TRUE(host.StartServer());
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(s, 0);
  std::vector<std::uint8_t> hello(96, 0), answer;
  hello[0] = 0xA1;  // hello, version 1, a key, no cookie yet
  hello[1] = 1;
  for (std::size_t i = 2; i < 34; ++i) hello[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_EQ(Exchange(s, host.BoundPort(), hello, answer), 0xA3);  // the challenge
  ASSERT_EQ(answer.size(), 17u);
  std::copy(answer.begin() + 1, answer.end(), hello.begin() + 34);
  EXPECT_EQ(Exchange(s, host.BoundPort(), hello, answer), 0xA2);  // the host's key: a lane
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(Exchange(s, host.BoundPort(), hello, answer), 0);
  hello[2] ^= 1;  // another key
  EXPECT_EQ(Exchange(s, host.BoundPort(), hello, answer), 0xA3);
  close(s);
}

// A socket of `address` through the key exchange with 127.0.0.1:`port`: whether it got a lane.
bool GetsALane(const char* address, std::uint16_t port, std::uint8_t key) {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, address, &local.sin_addr);
  EXPECT_EQ(bind(s, reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
  std::vector<std::uint8_t> hello(96, key), answer;
  hello[0] = 0xA1;
  hello[1] = 1;
  std::fill(hello.begin() + 34, hello.end(), 0);
  bool lane = false;
  if (Exchange(s, port, hello, answer) == 0xA3 && answer.size() == 17) {
    std::copy(answer.begin() + 1, answer.end(), hello.begin() + 34);
    lane = Exchange(s, port, hello, answer) == 0xA2;
  }
  close(s);
  return lane;
}

// The lanes that wait for their first sealed datagram are shared out: two to an address, three
// to a /24, and four in all on a host of eight.
TEST(EnetAttack, TheLanesThatWaitAreSharedOutByAddressAndNetwork) {
  EnetTransport host(EnetConfig{.port = 0});
  ASSERT_TRUE(host.StartServer());
  const struct {
    const char* from;
    bool lane;
  } hellos[] = {
      {"127.0.1.1", true}, {"127.0.1.1", true},  {"127.0.1.1", false},  // the address's two
      {"127.0.1.2", true}, {"127.0.1.3", false},                        // the network's three
      {"127.0.2.1", true}, {"127.0.3.1", false},                        // and four in all
  };
  std::uint8_t key = 0;
  for (const auto& h : hellos) {
    SCOPED_TRACE(h.from);
    EXPECT_EQ(GetsALane(h.from, host.BoundPort(), ++key), h.lane);
  }
}

// What reaches a host's port from a stranger and opens with no keys: each is dropped where the
// seal reads it, and the host's socket and its connection go on (a datagram larger than any
// sealed one would otherwise read as a failed socket and end them all).
TEST(EnetAttack, DatagramsThatDoNotOpenAreDroppedAndTheLinkGoesOn) {
  ASSERT_TRUE(SocketShimActive());
  std::vector<std::uint8_t> plainConnect(52, 0);  // an ENet header and connect command, unsealed
  plainConnect[2] = ENET_PROTOCOL_COMMAND_CONNECT | ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE;
  std::vector<std::uint8_t> sealedLooking(200, 0x11);
  sealedLooking[0] = PacketSeal::kKind;
  const struct {
    const char* what;
    std::vector<std::uint8_t> datagram;
  } cases[] = {
      {"empty", {}},
      {"one byte", {PacketSeal::kKind}},
      {"an unsealed ENet connect", plainConnect},
      {"sealed-looking, no keys", sealedLooking},
      {"the largest a seal reads", std::vector<std::uint8_t>(SealedSocket::kMaxDatagramBytes, PacketSeal::kKind)},
      {"one byte more", std::vector<std::uint8_t>(SealedSocket::kMaxDatagramBytes + 1, PacketSeal::kKind)},
      {"far larger", std::vector<std::uint8_t>(60000, PacketSeal::kKind)},
  };
  EnetTransport host(EnetConfig{.port = 0});
  ASSERT_TRUE(host.StartServer());
  auto client = LooseClient(host.BoundPort());
  ASSERT_TRUE(client->StartClient());
  ASSERT_TRUE(AwaitEvent(*client, IsConnect));
  auto connected = AwaitEvent(host, IsConnect);
  ASSERT_TRUE(connected);
  for (std::uint8_t round = 0; const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t droppedBefore = host.QueueStats().droppedDatagrams;
    SendRaw(host.BoundPort(), c.datagram);
    std::vector<std::uint8_t> packet(3000, ++round);
    client->Send(kServerPeer, packet);
    auto got = AwaitEvent(host, [](const TransportEvent& ev) { return ev.kind != TransportEvent::Kind::Connected; });
    ASSERT_TRUE(got);
    ASSERT_EQ(got->kind, TransportEvent::Kind::Received);
    EXPECT_EQ(got->data, packet);
    auto deadline = Clock::now() + std::chrono::seconds(2);
    while (host.QueueStats().droppedDatagrams == droppedBefore && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_GT(host.QueueStats().droppedDatagrams, droppedBefore);
  }
}

}  // namespace
}  // namespace hummbox::net::test
