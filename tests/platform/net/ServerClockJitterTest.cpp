#include <gtest/gtest.h>

#include "tests/platform/net/NetFixture.h"

namespace hummbox::net::test {
namespace {

// With a round trip that varies, each better clock sample moves the client's estimate of the
// host's clock, sometimes backwards; what the client reads must still never go back.
TEST(ServerClock, NeverGoesBackWhenTheRoundTripJitters) {
  NetParty p(2);
  p.hub->jitterFrames = 6;
  p.hub->jitterSeed = 7;
  p.core(1).Config().clockPingSeconds = 0.05;
  p.StartAll();
  double last = 0;
  for (int f = 0; f < 600; ++f) {
    p.Frames(1);
    const double read = p.core(1).ServerTime();
    ASSERT_GE(read, last) << "frame " << f;
    last = read;
  }
  EXPECT_NEAR(last, p.core(0).ServerTime(), p.party.frameStep() * 4);  // still near the host's clock
}

}  // namespace
}  // namespace hummbox::net::test
