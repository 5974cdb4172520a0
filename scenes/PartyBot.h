// PartyBot: a bot player of the party. It sings into its device's synthetic microphone — one of
// the game's own sounds (assets/sounds) fed from its file, or, where no sound file reads, a
// voice-like hum of its own with vibrato and breath — and, once it may vote, waits a moment as a
// person would and then likes or dislikes the take. What it votes depends only on the party's
// vote seed, the round and the performer's slot, so a party of the same seed gives the same board
// however its players are spread over processes and machines. In the match it closes a house ad
// on its device as soon as the ad may close (on the menu, scenes/MenuRoomEntry does). It lives
// across scene loads.
//
//   scenes::PartyBot::Install(device, index, seed);   // after the device's audio is installed
//
// Needs: match (the voting manager and controller of the loaded "Game" scene), platform/audio
// (SyntheticMicrophone, FileMicrophone), platform/engine (FileUtil for the assets), platform/ads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/ImitorGameManager.h"
#include "match/ImitorVotingManager.h"
#include "platform/audio/SyntheticMicrophone.h"
#include "platform/engine/Component.h"
#include "platform/engine/Device.h"
#include "platform/engine/Object.h"

namespace hummbox::scenes {

class PartyBot : public engine::Component {
 public:
  // `index`: the bot's seat, which picks its voice; `voteSeed`: what its votes follow.
  static PartyBot* Install(engine::Device& device, std::size_t index, std::uint32_t voteSeed = 7);
  // The hum of the bot in seat `index` (the voice when no sound file reads).
  static audio::SyntheticMicrophone::SampleFunction Hum(std::size_t index);
  // The voice of seat `index`: a sound of assets/sounds fed from its file, else Hum(index).
  static audio::SyntheticMicrophone::SampleFunction Voice(std::size_t index);
  // Whether a bot likes the take of slot `performer` in `round` (the same for every bot).
  static bool Likes(std::uint32_t voteSeed, std::int32_t round, std::int32_t performer);

 protected:
  void Update() override;

 private:
  std::uint32_t voteSeed_ = 7;
  double decideAt_ = -1;
  engine::Handle<match::ImitorVotingManager> voting_;
  engine::Handle<match::ImitorGameManager> controller_;
};

}  // namespace hummbox::scenes
