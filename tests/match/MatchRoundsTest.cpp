#include <gtest/gtest.h>

#include "tests/support/MatchParty.h"

namespace hummbox::match::test {
namespace {

TEST(MatchRounds, SmokeTwoPlayersOneRound) {
  MatchParty party({.players = 2, .totalRounds = 1});
  ASSERT_TRUE(party.Connect());
  party.voter = [](std::size_t, std::int32_t, std::int32_t) { return std::optional<bool>(true); };
  party.StartMatch();
  ASSERT_TRUE(party.RunUntilState(ImitorGameState::FinalScore, 120));
  for (std::size_t i = 0; i < party.size(); ++i) {
    for (auto& e : party.dev(i).log().Entries()) if (e.level != engine::LogLevel::Info) std::cerr << i << ": " << e.text << "\n";
  }
  party.On(0, [&] {
    EXPECT_EQ(party.voting(0)->GetTotalLikes(0), 1);
    EXPECT_EQ(party.voting(0)->GetTotalLikes(1), 1);
  });
}

}  // namespace
}  // namespace hummbox::match::test
