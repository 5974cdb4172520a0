// Whole matches over real sockets through bad networks (an impairing proxy on 127.0.0.1 per
// client, seeded), straight to the host and through the rooms' relay: every device stays in,
// every take arrives byte for byte, nobody is left without a take, and every client votes in
// every window, since the round's messages do not wait behind the takes. Takes of a few seconds
// keep each run short while still outgrowing what a fixed window moves over these links.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/support/LossyMatch.h"

namespace hummbox::match::test {
namespace {

using testing::LossyMatchSetup;

struct Case {
  const char* name;
  LossyMatchSetup setup;
};
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}

class MatchOverLoss : public ::testing::TestWithParam<Case> {};

TEST_P(MatchOverLoss, FinishesWithEveryTakeExactOnEveryDeviceAndEveryVoteCounted) {
  auto r = testing::RunLossyMatch(GetParam().setup);
  std::printf("%s: match %.1f s, latest vote entry %.2f s after the host\n", GetParam().name, r.matchSeconds,
              r.maxVoteLagSeconds);
  ASSERT_TRUE(r.started) << r.failure;
  EXPECT_TRUE(r.finished) << r.failure;
  EXPECT_EQ(r.checkedRounds, GetParam().setup.rounds);
  EXPECT_EQ(r.comparedTakes, GetParam().setup.rounds * 4 * 3);  // every take, on the three other devices
  EXPECT_EQ(r.mismatchedTakes, 0);
  EXPECT_EQ(r.noTakeWarnings, 0);
  EXPECT_EQ(r.likesCounted, r.likesExpected) << "a client missed a vote window";
}

constexpr float kSoundSeconds = 3;

INSTANTIATE_TEST_SUITE_P(
    Paths, MatchOverLoss,
    ::testing::Values(
        Case{"Direct20Loss100Ms", {.path = {.loss = 0.2, .delaySeconds = 0.1}, .soundSeconds = kSoundSeconds}},
        Case{"Direct5Loss300MsJitter",
             {.path = {.loss = 0.05, .delaySeconds = 0.3, .jitterSeconds = 0.05}, .soundSeconds = kSoundSeconds}},
        Case{"Relay20Loss100Ms",
             {.path = {.loss = 0.2, .delaySeconds = 0.1}, .viaRelay = true, .soundSeconds = kSoundSeconds}},
        Case{"Relay5Loss300MsJitter",
             {.path = {.loss = 0.05, .delaySeconds = 0.3, .jitterSeconds = 0.05},
              .viaRelay = true,
              .soundSeconds = kSoundSeconds}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace hummbox::match::test
