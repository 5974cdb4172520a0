// PartyBot: a bot player of the local party. It hums into its device's synthetic microphone (a
// voice-like pitch of its own, with vibrato and breath) and, once it may vote, waits a moment as
// a person would and then likes or dislikes the take. It closes a house ad on its device as soon
// as the ad may close. It lives across scene loads.
//
//   scenes::PartyBot::Install(device, index);   // after the device's audio is installed
//
// Needs: match (the voting manager of the loaded "Game" scene), platform/audio, platform/ads.
#pragma once

#include <cstddef>

#include "match/ImitorVotingManager.h"
#include "platform/audio/SyntheticMicrophone.h"
#include "platform/engine/Component.h"
#include "platform/engine/Device.h"
#include "platform/engine/Object.h"

namespace hummbox::scenes {

class PartyBot : public engine::Component {
 public:
  // `index`: the bot's seat, which picks its voice.
  static PartyBot* Install(engine::Device& device, std::size_t index);
  // The hum of the bot in seat `index`.
  static audio::SyntheticMicrophone::SampleFunction Hum(std::size_t index);

 protected:
  void Update() override;

 private:
  double decideAt_ = -1;
  engine::Handle<match::ImitorVotingManager> voting_;
};

}  // namespace hummbox::scenes
