// LinkPacer: game packets leave before bulk, bulk waits while ENet has enough unsent, and the
// window grows while the link delivers what it allows and falls when the link delivers less.
#include <gtest/gtest.h>

#include <vector>

#include "platform/net/LinkPacer.h"

namespace hummbox::net {
namespace {

using Clock = LinkPacer::Clock;

class LinkPacerTest : public ::testing::Test {
 protected:
  ~LinkPacerTest() override {
    for (ENetPacket* p : pacer.TakeAll()) enet_packet_destroy(p);
    for (ENetPacket* p : handed) enet_packet_destroy(p);
  }
  void Push(std::size_t bytes, Lane lane) {
    pacer.Push(enet_packet_create(nullptr, bytes, ENET_PACKET_FLAG_RELIABLE), lane);
  }
  // Everything the pacer hands over now, as lanes.
  std::vector<Lane> Drain(LinkPacer::Held held) {
    std::vector<Lane> out;
    for (auto item = pacer.Next(held, now); item.packet; item = pacer.Next(held, now)) {
      out.push_back(item.lane);
      handed.push_back(item.packet);
      held.inEnet += item.packet->dataLength;
      held.unsent += item.packet->dataLength;
    }
    return out;
  }
  // Seconds of a link whose round trip is 100 ms, the window full throughout, delivering
  // `perRoundTrip` bytes each round trip.
  void Run(double seconds, std::size_t perRoundTrip) {
    for (double t = 0; t < seconds; t += 0.1) {
      now += std::chrono::milliseconds(100);
      pacer.Measure(perRoundTrip, {.inEnet = pacer.Window(), .unsent = 1, .inFlight = pacer.Window()}, 0.1, now);
    }
  }

  LinkPacer pacer;
  std::vector<ENetPacket*> handed;
  Clock::time_point now = Clock::now();
};

TEST_F(LinkPacerTest, GamePacketsLeaveFirstAndBulkWaitsWhileEnetHasEnoughUnsent) {
  Push(24000, Lane::Bulk);
  Push(24000, Lane::Bulk);
  Push(100, Lane::Game);
  EXPECT_EQ(Drain({}), (std::vector<Lane>{Lane::Game, Lane::Bulk, Lane::Bulk}));

  for (int i = 0; i < 8; ++i) Push(24000, Lane::Bulk);
  EXPECT_EQ(Drain({}).size(), 3u) << "ENet got more bulk than it can send soon";
  Push(100, Lane::Game);
  EXPECT_EQ(Drain({.inEnet = 72000, .unsent = 72000}), (std::vector<Lane>{Lane::Game})) << "a game packet waited";
}

TEST_F(LinkPacerTest, TheWindowGrowsWhileTheLinkDeliversItAndFallsWhenItDoesNot) {
  std::size_t start = pacer.Window();
  Run(4, 1 << 30);  // a link that delivers whatever the window lets through
  EXPECT_EQ(pacer.Window(), LinkPacerLimits{}.maxWindow);
  Run(4, 100'000);  // now it carries 100 kB per round trip: the window keeps to a few times that
  EXPECT_LE(pacer.Window(), 600'000u);
  EXPECT_GE(pacer.Window(), 200'000u);
  Run(4, 0);  // and then nothing: the window falls to where every link starts
  EXPECT_EQ(pacer.Window(), start);
}

// A link of 10 MB/s and 10 ms whose queue holds what the window sends beyond that: its round
// trip grows with the window, and the window stops growing once its own queue holds the link's
// bytes for a while (a game packet would wait behind them), instead of growing to its cap.
TEST_F(LinkPacerTest, AQueueOnTheWayStopsTheWindowGrowing) {
  constexpr double kRate = 10e6, kBaseRtt = 0.01;
  for (int step = 0; step < 400; ++step) {
    now += std::chrono::milliseconds(10);
    double rtt = kBaseRtt + static_cast<double>(pacer.Window()) / kRate;
    pacer.Measure(static_cast<std::size_t>(kRate * 0.01),
                  {.inEnet = pacer.Window(), .unsent = 1, .inFlight = pacer.Window()}, rtt, now);
  }
  EXPECT_LE(static_cast<double>(pacer.Window()) / kRate, 0.15) << "seconds of the link's bytes queued";
}

TEST_F(LinkPacerTest, ARateCapHoldsPacketsUntilItsTokensComeBack) {
  pacer = LinkPacer({.bytesPerSecond = 1'000'000});
  for (int i = 0; i < 10; ++i) Push(24000, Lane::Bulk);
  std::size_t first = Drain({}).size();
  EXPECT_LT(first, 10u);
  EXPECT_TRUE(Drain({}).empty()) << "tokens came back without time passing";
  now += std::chrono::milliseconds(100);
  EXPECT_GT(Drain({}).size(), 0u);
}

}  // namespace
}  // namespace hummbox::net
