// The local party as the game runs it: no test tools, the built-in sound library and cue, audio
// left to the devices' defaults.
#include <gtest/gtest.h>

#include <vector>

#include "scenes/LocalParty.h"

namespace hummbox::scenes {
namespace {

TEST(LocalParty, PlaysAWholeRoundOfBuiltInSoundsWithNothingButItsOwnSetUp) {
  std::vector<std::size_t> setUp;
  LocalParty party({.players = 3, .setUpDevice = [&](engine::Device& device, std::size_t index) {
                      EXPECT_EQ(&device, &engine::Device::Current());
                      setUp.push_back(index);
                    }});
  EXPECT_EQ(setUp, (std::vector<std::size_t>{0, 1, 2}));
  ASSERT_TRUE(party.StartWithPlayers());
  for (std::size_t i = 0; i < party.size(); ++i) {
    ASSERT_NE(party.localPlayer(i), nullptr) << "device " << i;
    EXPECT_EQ(party.localPlayer(i)->PlayerIndex(), static_cast<std::int32_t>(i));
    EXPECT_EQ(party.session(i).SessionCode(), "LOCAL1");
    EXPECT_EQ(party.session(i).IsHost(), i == 0);
  }

  party.On(0, [&] { party.controller(0)->totalRounds = 1; });
  party.StartMatch();
  ASSERT_TRUE(
      party.Run([&] { return party.controller(0)->CurrentState() == match::ImitorGameState::FinalScore; }, 300));
  // Every device holds every player's take: the takes went round through the scene's voting manager.
  for (std::size_t i = 0; i < party.size(); ++i) {
    for (std::int32_t p = 0; p < 3; ++p)
      EXPECT_NE(party.On(i, [&] { return party.voting(i)->GetPlayerRecording(p); }), nullptr)
          << "device " << i << " player " << p;
  }
}

}  // namespace
}  // namespace hummbox::scenes
