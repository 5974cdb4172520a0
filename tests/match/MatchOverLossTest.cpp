// A whole match over real sockets through a bad network: 20% loss and 100 ms delay each way
// between the host and each client (an impairing proxy on 127.0.0.1, seeded). Every device stays
// in and every take arrives byte for byte. The clock runs at real time, since ENet does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "match/Pcm16Codec.h"
#include "platform/net/EnetTransport.h"
#include "tests/support/GameParty.h"
#include "tests/support/net/ImpairingProxy.h"

namespace hummbox::match::test {
namespace {

using testing::GameParty;
using Clock = std::chrono::steady_clock;

// Steps frames paced to real time until `done`, at most `maxSeconds`.
bool RunPaced(GameParty& p, const std::function<bool()>& done, double maxSeconds,
              const std::function<void()>& each = {}) {
  auto start = Clock::now();
  double step = p.config().frameStep;
  for (int frame = 1; frame <= static_cast<int>(maxSeconds / step); ++frame) {
    p.StepFrame();
    if (each) each();
    if (done()) return true;
    std::this_thread::sleep_until(
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(frame * step)));
  }
  return false;
}

std::vector<std::uint8_t> Pcm(const audio::AudioClip* clip) {
  return clip ? Pcm16Codec::Encode(clip->data()) : std::vector<std::uint8_t>{};
}

TEST(MatchOverLoss, AWholeMatchFinishesThroughLossAndDelayWithEveryTakeExact) {
  GameParty p(4);
  net::EnetConfig hostConfig;
  hostConfig.port = 0;
  auto host = std::make_shared<net::EnetTransport>(hostConfig);
  p.On(0, [&] {
    p.session(0).BeginHostedRoom(p.config().roomCode, true);
    ASSERT_TRUE(p.core(0).StartHost(host));
    ASSERT_EQ(p.core(0).Scenes()->LoadForAll("Game"), net::SceneLoadStatus::Started);
  });
  std::vector<std::unique_ptr<testing::ImpairingProxy>> proxies;
  for (std::size_t i = 1; i < p.size(); ++i) {
    proxies.push_back(std::make_unique<testing::ImpairingProxy>(
        host->BoundPort(),
        testing::Impairment{.loss = 0.2, .delaySeconds = 0.1, .seed = static_cast<std::uint32_t>(i)}));
    net::EnetConfig c;
    c.port = proxies.back()->Port();
    p.On(i, [&] {
      p.session(i).BeginHostedRoom(p.config().roomCode, false);
      ASSERT_TRUE(p.core(i).StartClient(std::make_shared<net::EnetTransport>(c)));
    });
  }
  ASSERT_TRUE(RunPaced(
      p,
      [&] {
        for (std::size_t i = 1; i < p.size(); ++i)
          if (!p.core(i).IsConnected() || !p.controller(i) || !p.controller(i)->IsSpawned()) return false;
        return p.core(0).ConnectedIds().size() == p.size();
      },
      30))
      << [&] {
           std::string s;
           for (std::size_t i = 1; i < p.size(); ++i)
             s += "client " + std::to_string(i) + (p.core(i).IsConnected() ? " connected" : " not connected: ") +
                  p.core(i).LastDisconnectReason() + "; ";
           return s;
         }();
  p.SpawnPlayers();
  ASSERT_TRUE(RunPaced(
      p,
      [&] {
        for (std::size_t i = 0; i < p.size(); ++i)
          for (net::ClientId id : p.core(0).ConnectedIds())
            if (!p.player(i, id) || !p.player(i, id)->IsInitialized()) return false;
        return true;
      },
      30));

  p.UseReferenceSounds({1, 1});
  p.SetTotalRounds(2);
  p.voter = [](std::size_t, std::int32_t, std::int32_t) { return std::optional<bool>(true); };
  // By each round's score, every device holds every other device's take.
  int checkedRounds = 0, compared = 0, mismatches = 0;
  bool wasVoting = false;
  auto check = [&] {
    bool voting = p.controller(0)->CurrentState() == ImitorGameState::RoundScore;
    if (voting && !wasVoting) {
      ++checkedRounds;
      for (std::size_t owner = 0; owner < p.size(); ++owner) {
        ImitorPlayer* mine = p.localPlayer(owner);
        if (!mine || !p.voting(owner)->GetPlayerRecording(mine->PlayerIndex())) continue;
        for (std::size_t i = 0; i < p.size(); ++i)
          if (i != owner && ++compared &&
              Pcm(p.voting(i)->GetPlayerRecording(mine->PlayerIndex())) !=
                  Pcm(p.voting(owner)->GetPlayerRecording(mine->PlayerIndex())))
            ++mismatches;
      }
    }
    wasVoting = voting;
  };
  double start = p.dev(0).time().unscaledTime();
  p.StartMatch();
  ASSERT_TRUE(RunPaced(
      p, [&] { return p.controller(0)->CurrentState() == ImitorGameState::FinalScore; }, 120, check));
  std::printf("match game time %.1f s over 20%% loss and 100 ms delay each way\n",
              p.dev(0).time().unscaledTime() - start);
  EXPECT_EQ(p.core(0).ConnectedIds().size(), p.size());
  EXPECT_EQ(checkedRounds, 2);
  EXPECT_EQ(compared, 2 * 4 * 3);  // every take of both rounds, on the three other devices
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace hummbox::match::test
