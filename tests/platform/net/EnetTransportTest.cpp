#include "platform/net/EnetTransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/platform/net/NetFixture.h"

namespace hummbox::net::test {
namespace {

// Steps the party with a short real pause per frame, since ENet answers in real time; bounded in
// both frames and wall-clock time.
bool RunReal(NetParty& p, const std::function<bool()>& done, double maxRealSeconds = 20) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSeconds);
  for (int frame = 0; frame < 100000 && std::chrono::steady_clock::now() < deadline; ++frame) {
    p.Frames(1);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(EnetTransport, AMatchRunsOverRealSocketsOnLoopback) {
  NetParty p(3);
  EnetConfig hostConfig;
  hostConfig.port = 0;  // any free port
  auto host = std::make_shared<EnetTransport>(hostConfig);
  p.On(0, [&] {
    ASSERT_TRUE(p.core(0).StartHost(host));
    ASSERT_EQ(p.core(0).Scenes()->LoadForAll("Game"), SceneLoadStatus::Started);
  });
  ASSERT_NE(host->BoundPort(), 0);
  std::vector<std::shared_ptr<EnetTransport>> clients;
  for (std::size_t i = 1; i < 3; ++i) {
    EnetConfig c;
    c.port = host->BoundPort();
    clients.push_back(std::make_shared<EnetTransport>(c));
    p.On(i, [&] { ASSERT_TRUE(p.core(i).StartClient(clients.back())); });
    ASSERT_TRUE(RunReal(p, [&] { return p.core(i).IsConnected(); }));  // one at a time: ids follow join order
  }
  ASSERT_TRUE(RunReal(p, [&] {
    return p.core(0).ConnectedIds().size() == 3 && p.Find<Controller>(2) && p.Find<Controller>(2)->IsSpawned() &&
           p.Find<Controller>(1) && p.Find<Controller>(1)->IsSpawned();
  }));
  EXPECT_EQ(p.core(2).ConnectedIds(), (std::vector<ClientId>{0, 1, 2}));

  // A take's worth of chunks in one frame, relayed by the host to every peer.
  p.On(1, [&] {
    for (int k = 0; k < 111; ++k) p.Find<Controller>(1)->ChunkServerRpc(k, std::vector<std::uint8_t>(24000, 7));
  });
  ASSERT_TRUE(RunReal(p, [&] { return p.Find<Controller>(2)->relayed.size() == 111 && p.Find<Controller>(1)->relayed.size() == 111; }));
  for (int k = 0; k < 111; ++k) EXPECT_EQ(p.Find<Controller>(2)->relayed[k], std::make_pair(k, std::size_t{24000}));

  // Client 2 leaves; then the host closes and client 1 hears why.
  p.On(2, [&] { p.core(2).Shutdown(); });
  ASSERT_TRUE(RunReal(p, [&] { return p.core(1).ConnectedIds().size() == 2 && !p.core(2).IsShuttingDown(); }));
  EXPECT_EQ(p.core(0).ConnectedIds(), (std::vector<ClientId>{0, 1}));
  p.On(0, [&] { p.core(0).Shutdown(); });
  ASSERT_TRUE(RunReal(p, [&] { return !p.core(1).IsRunning() && !p.core(0).IsShuttingDown() && !p.core(1).IsShuttingDown(); }));
  EXPECT_EQ(p.core(1).LastDisconnectReason(), "The host closed the room.");
}

TEST(EnetTransport, AClientWithNoHostGivesUp) {
  NetParty p(1);
  EnetConfig c;
  c.port = 1;  // nothing listens there
  c.connectTimeoutSeconds = 0.5;
  p.On(0, [&] { ASSERT_TRUE(p.core(0).StartClient(std::make_shared<EnetTransport>(c))); });
  ASSERT_TRUE(RunReal(p, [&] { return !p.core(0).IsRunning(); }, 15));
  EXPECT_EQ(p.core(0).LastDisconnectReason(), "Could not connect to the relay.");
}

// A host on several I/O threads holds its connections to maxClients over all of them, whichever
// threads the kernel gives the clients to; a client past it is not let in.
TEST(EnetTransport, AHostOnSeveralThreadsTakesNoMoreThanMaxClientsInAll) {
  EnetConfig hostConfig;
  hostConfig.port = 0;
  hostConfig.maxClients = 2;
  hostConfig.ioThreads = 3;
  EnetTransport host(hostConfig);
  ASSERT_TRUE(host.StartServer());
  std::vector<std::unique_ptr<EnetTransport>> clients;
  for (int i = 0; i < 6; ++i) {
    EnetConfig c;
    c.port = host.BoundPort();
    c.connectTimeoutSeconds = 1.5;
    clients.push_back(std::make_unique<EnetTransport>(c));
    ASSERT_TRUE(clients.back()->StartClient());
  }
  int hostSaw = 0;
  std::vector<int> state(clients.size(), 0);  // 1 connected, -1 ended
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
  while (std::chrono::steady_clock::now() < deadline &&
         !(hostSaw >= 2 && std::count(state.begin(), state.end(), -1) == 4)) {
    TransportEvent ev;
    while (host.Poll(ev))
      if (ev.kind == TransportEvent::Kind::Connected) {
        ++hostSaw;
        host.Welcomed(ev.peer);
      }
    for (std::size_t i = 0; i < clients.size(); ++i)
      while (clients[i]->Poll(ev))
        if (ev.kind != TransportEvent::Kind::Received) state[i] = ev.kind == TransportEvent::Kind::Connected ? 1 : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(hostSaw, 2);
  EXPECT_EQ(std::count(state.begin(), state.end(), 1), 2);
  EXPECT_EQ(std::count(state.begin(), state.end(), -1), 4) << "the clients past the cap are told";
}

}  // namespace
}  // namespace hummbox::net::test
