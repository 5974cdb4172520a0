// The game across processes, as players on a LAN run it: a hummbox-server of the test's own
// (loopback, a temp folder, a relay port), one headless hummbox that hosts a room on it and two
// that join it by the code the host prints. The match must finish everywhere, and its board must
// be the one the in-process party (the same rooms code over the in-process room client) gives
// for the same seed: the bots' votes follow the seed alone.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/AudioSystem.h"
#include "scenes/LocalParty.h"
#include "scenes/PartyBot.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/server/support/Subprocess.h"
#include "tests/support/net/ImpairingProxy.h"

namespace hummbox::testing {
namespace {

constexpr int kRounds = 2;
constexpr std::uint32_t kSeed = 11;

struct Score {
  int likes = 0, dislikes = 0;
  bool operator==(const Score&) const = default;
};
using Board = std::map<int, Score>;  // slot (from 1) -> score

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Board BoardOf(const std::string& log) {
  Board board;
  std::regex line(R"(Board: slot (\d+), .*, (\d+) likes, (\d+) dislikes\.)");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
    board[std::stoi((*it)[1])] = {std::stoi((*it)[2]), std::stoi((*it)[3])};
  return board;
}

// The same party in one process: three bot devices through the in-process rooms.
Board InProcessBoard() {
  scenes::LocalParty party({.players = 3, .seed = kSeed, .setUpDevice = [](engine::Device& d, std::size_t i) {
                              audio::AudioSystem::Install(d, {});
                              scenes::PartyBot::Install(d, i, kSeed);
                            }});
  EXPECT_TRUE(party.WaitInitialized());
  EXPECT_TRUE(party.GatherInRoom({.kind = scenes::RoomPlan::Kind::CreatePrivate, .capacity = 3}));
  party.On(0, [&] { party.controller(0)->totalRounds = kRounds; });
  EXPECT_TRUE(party.StartMatch());
  EXPECT_TRUE(
      party.Run([&] { return party.controller(0)->CurrentState() == match::ImitorGameState::FinalScore; }, 900));
  Board board;
  party.On(0, [&] {
    for (std::int32_t slot = 0; slot < 3; ++slot)
      board[slot + 1] = {party.voting(0)->GetTotalLikes(slot), party.voting(0)->GetTotalDislikes(slot)};
  });
  return board;
}

class LanPartyTest : public ::testing::Test {
 protected:
  LanPartyTest() {
    folder_ = std::filesystem::temp_directory_path() / ("hummbox-lan-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  ~LanPartyTest() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<Subprocess> Game(const std::string& name, const std::string& url, std::vector<std::string> extra) {
    std::vector<std::string> argv = {
        HUMMBOX_GAME_BINARY,       "--headless", "--fast", "--server", url, "--seed", std::to_string(kSeed), "--data",
        (folder_ / name).string(), "--name",     name};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return std::make_unique<Subprocess>(argv, (folder_ / (name + ".log")).string());
  }
  std::string Log(const std::string& name) const { return ReadFile(folder_ / (name + ".log")); }
  // Waits (at most `seconds`, and while `game` runs) for `name`'s log to match `line`; what its
  // first group matched (the whole match when it has none).
  std::optional<std::string> AwaitLine(const std::string& name, Subprocess& game, const std::regex& line,
                                       double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::smatch found;
    std::string log;
    while (!std::regex_search(log = Log(name), found, line)) {
      if (std::chrono::steady_clock::now() >= until || !game.Running()) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return found[found.size() > 1 ? 1 : 0].str();
  }
  // A hummbox-server of the test's own whose relay players reach at `relayNode` (HOST:PORT),
  // its relay on `relayPort` (0: a free one).
  std::unique_ptr<ServerProcess> Server(const std::string& relayNode, int relayPort) {
    return std::make_unique<ServerProcess>(
        HUMMBOX_SERVER_BINARY,
        std::vector<std::string>{"--data", (folder_ / "server").string(), "--relay-port", std::to_string(relayPort),
                                 "--node", relayNode, "--no-request-log"},
        (folder_ / "server.log").string());
  }

  std::filesystem::path folder_;
};

TEST_F(LanPartyTest, AHostAndTwoJoinersOnSeparateProcessesPlayTheMatchTheInProcessPartyPlays) {
  ServerProcess server(
      HUMMBOX_SERVER_BINARY,
      {"--data", (folder_ / "server").string(), "--relay-port", "0", "--threads", "8", "--no-request-log"},
      (folder_ / "server.log").string());
  ASSERT_TRUE(server.Started()) << server.Log();

  auto host = Game("Hana", server.url(), {"--host", "--players", "3", "--rounds", std::to_string(kRounds)});
  std::smatch code;
  std::regex codeLine(R"(Room code: ([A-Z0-9]+))");
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string hostLog;
  while (!std::regex_search(hostLog = Log("Hana"), code, codeLine) && std::chrono::steady_clock::now() < until &&
         host->Running())
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(code.size() > 1) << hostLog;
  std::string roomCode = code[1];

  auto joinA = Game("Juno", server.url(), {"--join", roomCode});
  auto joinB = Game("Kai", server.url(), {"--join", roomCode});
  EXPECT_EQ(host->Wait(90), 0) << Log("Hana");
  EXPECT_EQ(joinA->Wait(20), 0) << Log("Juno");
  EXPECT_EQ(joinB->Wait(20), 0) << Log("Kai");

  Board lan = BoardOf(Log("Hana"));
  ASSERT_EQ(lan.size(), 3u) << Log("Hana");
  // Each joiner saw the same board as the host.
  EXPECT_EQ(BoardOf(Log("Juno")), lan) << Log("Juno");
  EXPECT_EQ(BoardOf(Log("Kai")), lan) << Log("Kai");
  EXPECT_EQ(lan, InProcessBoard());
  EXPECT_EQ(server.Stop(), 0);
}

// A UDP port of loopback that nothing listens on now.
int FreeUdpPort() {
  int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  bind(s, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
  close(s);
  return ntohs(a.sin_port);
}

// A player whose link to the relay loses one datagram in twenty and adds 800 ms each way gets
// into the room: its waits run on real time, not on a clock the party steps faster.
TEST_F(LanPartyTest, AJoinerOverALossySlowLinkGetsIntoTheRoom) {
  int relayPort = FreeUdpPort();
  ImpairingProxy link(static_cast<std::uint16_t>(relayPort), {.loss = 0.05, .delaySeconds = 0.8, .seed = 5});
  auto server = Server("127.0.0.1:" + std::to_string(link.Port()), relayPort);
  ASSERT_TRUE(server->Started()) << server->Log();
  auto host = Game("Hana", server->url(), {"--host", "--players", "2", "--rounds", "1"});
  std::optional<std::string> code = AwaitLine("Hana", *host, std::regex(R"(Room code: ([A-Z0-9]+))"), 60);
  ASSERT_TRUE(code) << Log("Hana");
  auto join = Game("Juno", server->url(), {"--join", *code});
  EXPECT_TRUE(AwaitLine("Juno", *join, std::regex(R"(\[Hummbox\] In room [A-Z0-9]+ \(joined\))"), 90))
      << Log("Juno") << Log("Hana");
}

// A host whose relay cannot be reached says why and exits, rather than wait for players.
TEST_F(LanPartyTest, AHostWhoseRelayIsUnreachableEndsWithTheReason) {
  auto server = Server("127.0.0.1:" + std::to_string(FreeUdpPort()), 0);
  ASSERT_TRUE(server->Started()) << server->Log();
  auto host = Game("Hana", server->url(), {"--host", "--players", "2"});
  EXPECT_EQ(host->Wait(60), 1) << Log("Hana");
  EXPECT_NE(Log("Hana").find("[Hummbox] The room ended: Could not connect to the relay."), std::string::npos)
      << Log("Hana");
}

}  // namespace
}  // namespace hummbox::testing
