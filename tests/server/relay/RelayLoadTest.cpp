// The relay under load: many rooms moving a round of takes at once all finish with every take
// byte-exact and no link lost, and a member that reads slowly delays nobody but itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/support/RelayLoad.h"

namespace {

using hummbox::testing::RelayLoadSetup;
using hummbox::testing::RunRelayLoad;

TEST(RelayLoad, ManyRoomsMovingTakesAtOnceAllFinishByteExact) {
  auto r = RunRelayLoad({.rooms = 16, .takeBytes = 600'000, .limitSeconds = 60});
  ASSERT_TRUE(r.started);
  double slowest = *std::max_element(r.roundSeconds.begin(), r.roundSeconds.end());
  std::printf("16 rooms: slowest round %.2f s\n", slowest);
  EXPECT_EQ(std::count(r.roundSeconds.begin(), r.roundSeconds.end(), -1.0), 0) << "rooms whose round never finished";
  EXPECT_EQ(r.corruptChunks, 0);
  EXPECT_EQ(r.linksLost, 0);
}

TEST(RelayLoad, SlowReadersDelayOnlyThemselvesAndAHealthyRoomKeepsItsTiming) {
  // In eight rooms one member reads at 300 kB/s: its four takes take it seconds to drain, while
  // the ninth room's round takes a fraction of one.
  auto r =
      RunRelayLoad({.rooms = 9, .takeBytes = 600'000, .limitSeconds = 60, .slowReader = {{.bytesPerSecond = 300'000}}});
  ASSERT_TRUE(r.started);
  std::printf("healthy room %.2f s, slow readers %.2f s\n", r.roundSeconds.back(), r.slowReaderSeconds);
  ASSERT_GT(r.roundSeconds.back(), 0);
  EXPECT_GT(r.slowReaderSeconds, 0) << "the slow readers must still get everything";
  EXPECT_LT(r.roundSeconds.back() * 2, r.slowReaderSeconds) << "the healthy room waited for the slow readers";
  EXPECT_EQ(r.corruptChunks, 0);
  EXPECT_EQ(r.linksLost, 0);
}

}  // namespace
