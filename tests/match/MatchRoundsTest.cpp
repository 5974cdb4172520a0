// Whole matches of the in-process party: the round loop, the recorder, the take transfer and
// the voting round working together on every device.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "match/Pcm16Codec.h"
#include "platform/engine/Text.h"
#include "tests/support/GameParty.h"

namespace hummbox::match::test {
namespace {

using testing::GameParty;

std::uint64_t Fnv(std::span<const std::uint8_t> bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}
std::uint64_t FnvOf(std::span<const float> samples) {
  return Fnv({reinterpret_cast<const std::uint8_t*>(samples.data()), samples.size_bytes()});
}

// Every state each device's controller announces, in order, from the moment of subscription.
struct StateLog {
  std::vector<std::vector<ImitorGameState>> states;
  explicit StateLog(GameParty& party) : states(party.size()) {
    for (std::size_t i = 0; i < party.size(); ++i)
      party.controller(i)->StateChanged.Subscribe([this, i](ImitorGameState s) { states[i].push_back(s); });
  }
};

std::vector<ImitorGameState> RoundStates(int rounds) {
  std::vector<ImitorGameState> out;
  for (int r = 0; r < rounds; ++r)
    for (auto s : {ImitorGameState::RoundStart, ImitorGameState::PlaySound, ImitorGameState::Recording,
                   ImitorGameState::Voting, ImitorGameState::RoundScore})
      out.push_back(s);
  out.push_back(ImitorGameState::FinalScore);
  return out;
}

TEST(WholeMatch, FourPlayersFiveRoundsOfThirtySecondSounds) {
  GameParty party(4);
  ASSERT_TRUE(party.StartWithPlayers());
  party.UseReferenceSounds({30, 30, 30, 30, 30, 30});
  // The microphones report a full capture, so every take is exactly 30 s long.
  for (std::size_t i = 0; i < party.size(); ++i) party.mic(i).SetPresetPosition(31 * 44100);
  // Lower player indices like higher ones and dislike lower ones; player 4 never votes, so the
  // windows it is required for run to their end time.
  party.voter = [&](std::size_t device, std::int32_t, std::int32_t performer) -> std::optional<bool> {
    std::int32_t me = party.localPlayer(device)->PlayerIndex();
    if (me == 3) return std::nullopt;
    return me < performer;
  };
  StateLog log(party);

  // At each round's score, every device hashes the takes it holds; the owners also hash what
  // their own take becomes once encoded and decoded, which is what every device must hold.
  std::map<std::pair<int, std::int32_t>, std::set<std::uint64_t>> held;  // (round, player) -> hashes
  std::map<std::pair<int, std::int32_t>, std::uint64_t> sent;
  std::set<std::string> soundsPlayed;
  std::vector<std::vector<engine::Handle<audio::AudioClip>>> rebuiltLastRound(party.size());
  int rebuiltStillAlive = 0;
  for (std::size_t i = 0; i < party.size(); ++i) {
    party.controller(i)->StateChanged.Subscribe([&, i](ImitorGameState s) {
      int round = party.controller(i)->CurrentRound();
      if (s == ImitorGameState::PlaySound && i == 0)
        soundsPlayed.insert(party.controller(0)->CurrentSound()->name());
      // The clear travels behind the last round's takes, so it is in by the time voting starts.
      if (s == ImitorGameState::Voting) {
        for (auto& h : rebuiltLastRound[i]) rebuiltStillAlive += h ? 1 : 0;
        rebuiltLastRound[i].clear();
      }
      if (s != ImitorGameState::RoundScore) return;
      for (std::int32_t p = 0; p < 4; ++p) {
        audio::AudioClip* take = party.voting(i)->GetPlayerRecording(p);
        ASSERT_NE(take, nullptr) << "device " << i << " player " << p;
        held[{round, p}].insert(FnvOf(take->data()));
        rebuiltLastRound[i].emplace_back(take);
      }
      ImitorPlayer* me = party.localPlayer(i);
      auto decoded = Pcm16Codec::Decode(Pcm16Codec::Encode(me->Recording()->data()));
      sent[{round, me->PlayerIndex()}] = FnvOf(*decoded);
    });
  }

  party.StartMatch();
  ASSERT_TRUE(party.RunUntilState(ImitorGameState::FinalScore, 2000));
  party.party().StepFrames(2);

  for (std::size_t i = 0; i < party.size(); ++i) EXPECT_EQ(log.states[i], RoundStates(5)) << "device " << i;
  for (int round = 1; round <= 5; ++round)
    for (std::int32_t p = 0; p < 4; ++p) {
      const auto& hashes = held[{round, p}];
      ASSERT_EQ(hashes.size(), 1u) << "round " << round << " player " << p << " differs between devices";
      EXPECT_EQ(*hashes.begin(), (sent[{round, p}])) << "round " << round << " player " << p;
    }
  for (std::size_t i = 0; i < party.size(); ++i)
    EXPECT_EQ(party.dev(i).log().Count(engine::text::Format(
                  "[ImitorVotingManager] Uploading Player {0}. Length: 30.00s | Bytes: 2646000 | Chunks: 111",
                  party.localPlayer(i)->PlayerIndex() + 1)),
              5u);
  EXPECT_EQ(soundsPlayed.size(), 5u);
  EXPECT_EQ(rebuiltStillAlive, 0) << "takes rebuilt in one round must be freed by the next";

  struct Expected {
    std::int32_t player, likes, dislikes;
  };
  for (const Expected& e : {Expected{0, 0, 10}, Expected{1, 5, 5}, Expected{2, 10, 0}, Expected{3, 15, 0}})
    for (std::size_t i = 0; i < party.size(); ++i) {
      EXPECT_EQ(party.voting(i)->GetTotalLikes(e.player), e.likes) << "device " << i << " player " << e.player;
      EXPECT_EQ(party.voting(i)->GetTotalDislikes(e.player), e.dislikes) << "device " << i << " player " << e.player;
    }
}

}  // namespace
}  // namespace hummbox::match::test
