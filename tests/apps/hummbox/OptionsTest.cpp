// The game's command line: the room options, how many devices this machine runs and how many
// players a host waits for, and the combinations it refuses.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "apps/hummbox/Options.h"

namespace hummbox::app {
namespace {

std::optional<Options> Parse(std::vector<std::string> args, std::string* error = nullptr) {
  args.insert(args.begin(), "hummbox");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(Options, PartySizesFollowBotsPlayersAndTheRoomMode) {
  struct Case {
    std::vector<std::string> args;
    int devices, waitFor;
  } cases[] = {
      {{}, 4, 4},
      {{"--players", "3"}, 3, 3},
      {{"--bots", "1"}, 2, 2},
      {{"--quick-play", "--bots", "2"}, 3, 3},
      {{"--server", "http://127.0.0.1:1", "--host"}, 1, 2},
      {{"--server", "http://127.0.0.1:1", "--host", "--players", "3"}, 1, 3},
      {{"--server", "http://127.0.0.1:1", "--host", "--bots", "2", "--players", "2"}, 3, 3},
      {{"--server", "http://127.0.0.1:1", "--join", "ABC123"}, 1, 1},
      {{"--server", "http://127.0.0.1:1", "--quick-play"}, 4, 4},
  };
  for (const Case& c : cases) {
    std::string error;
    auto o = Parse(c.args, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(LocalDevices(*o), c.devices) << ::testing::PrintToString(c.args);
    EXPECT_EQ(PlayersToWaitFor(*o), c.waitFor) << ::testing::PrintToString(c.args);
  }
  auto joined = Parse({"--server", "http://127.0.0.1:1", "--join", "ABC123", "--seed", "42"});
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->join, "ABC123");
  EXPECT_EQ(joined->seed, 42u);
  // An option given twice takes its last value.
  auto twice = Parse({"--players", "3", "--players", "2", "--size", "400x800"});
  ASSERT_TRUE(twice);
  EXPECT_EQ(twice->players, 2);
  EXPECT_EQ(twice->width, 400);
  EXPECT_EQ(twice->height, 800);
}

TEST(Options, RefusesRoomOptionsThatCannotWorkTogether) {
  const std::vector<std::vector<std::string>> refused = {
      {"--host"},                                                        // no server to host on
      {"--join", "ABC123"},                                              // no server to join on
      {"--server", "http://127.0.0.1:1", "--host", "--join", "ABC123"},  // both
      {"--quick-play", "--server", "http://127.0.0.1:1", "--host"},
      {"--bots", "0"},  // a party on this machine alone needs someone to play with
      {"--bots", "4"},
      {"--join"},
      {"--seed", "-1"},
      {"--size", "100x960"},
      {"--frobnicate"},  // unknown
      {"stray"},
  };
  for (const auto& args : refused) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error)) << ::testing::PrintToString(args);
    EXPECT_FALSE(error.empty()) << ::testing::PrintToString(args);
  }
  // The error names what it refuses.
  for (const auto& [args, named] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--frobnicate"}, "--frobnicate"}, {{"--players", "9"}, "--players"}, {{"--rounds"}, "--rounds"}}) {
    std::string error;
    EXPECT_FALSE(Parse(args, &error));
    EXPECT_NE(error.find(named), std::string::npos) << error;
  }
  EXPECT_TRUE(Parse({"--help"})->help);
  for (const char* option : {"--bots", "--quick-play", "--host", "--join", "--seed", "--help"})
    EXPECT_NE(Usage().find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace hummbox::app
