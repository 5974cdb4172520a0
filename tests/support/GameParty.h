// GameParty: the local party (scenes::LocalParty) as match and scene tests use it — the real
// "Game" scene (or a test's variant of it) on a host and its clients, each device with headless
// audio and a synthetic microphone that hears a sawtooth of its own, so that the takes differ.
//
//   GameParty p(4);                  // device 0 hosts
//   ASSERT_TRUE(p.StartWithPlayers());
//   p.UseReferenceSounds({30, 30, 30, 30, 30});  // before the match: the sounds the rounds draw
//   p.voter = [](std::size_t device, std::int32_t round, std::int32_t performer) { return true; };
//   p.StartMatch();
//   ASSERT_TRUE(p.RunUntilState(match::ImitorGameState::FinalScore, 2000));
//
// Votes go through the voting screen's calls (CanLocalPlayerVote, SubmitVote): every device
// asks `voter` once per frame while it may vote, and what it cast is kept in `castVotes`.
// Beyond the party itself: raw messages injected at the host, dropped links, loaded profiles.
// Each device's profile load is held at the cloud store until LoadProfile lets it through, so a
// test says when (and with what stored record) a profile arrives.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/audio/SyntheticMicrophone.h"
#include "platform/net/NetBehaviour.h"
#include "scenes/LocalParty.h"

namespace hummbox::testing {

class GameParty : public scenes::LocalParty {
 public:
  // The scene builder of "Game" (the real one unless a test needs a variant).
  using SceneBuilder = std::function<void(engine::Device&)>;
  // What a device decides when it may vote: true like, false dislike, nullopt abstain.
  using Voter = std::function<std::optional<bool>(std::size_t device, std::int32_t round, std::int32_t performer)>;

  explicit GameParty(int devices, SceneBuilder game = {});

  audio::SyntheticMicrophone& mic(std::size_t i);
  // Device i's profile becomes `data`: the first time through the real load of a stored record
  // holding it; later as a fresh load would show it (the changes saved, then DataLoaded).
  void LoadProfile(std::size_t i, profile::PlayerData data);
  // The real start button (LocalParty::StartMatch), every profile still held loaded first with
  // the default balances so that the ticket gate passes.
  bool StartMatch();

  // Every device's sound library draws from one "animals" category of tones this many seconds
  // long, set as the sound-pack updater sets its list. Before the match.
  void UseReferenceSounds(const std::vector<float>& seconds);
  // The designer's number of rounds, on every device's controller. Before the match.
  void SetTotalRounds(std::int32_t rounds);

  // Delivers a raw ServerRpc to the host as if client device i had sent it: `args` are the
  // message's encoded arguments, addressed to `slot` of `behaviour` on the host's object.
  void InjectServerRpc(std::size_t i, const net::NetBehaviour& behaviour, const net::NetSlot& slot,
                       const net::ByteWriter& args);
  // Cuts client i's link as a lost connection.
  void Drop(std::size_t i) { hub().Drop(transport(i)); }

  bool Run(const std::function<bool()>& done, double maxSeconds = 5) { return LocalParty::Run(done, maxSeconds); }
  bool RunUntilState(match::ImitorGameState state, double maxSeconds);
  void Frames(int n) { party().StepFrames(n); }

  Voter voter;
  struct CastVote {
    std::size_t device;
    std::int32_t round, performer;
    bool liked;
  };
  // Votes cast, in order.
  std::vector<CastVote> castVotes;

 private:
  void CastVotes();
};

}  // namespace hummbox::testing
