#include "scenes/PartyBot.h"

#include <cmath>
#include <numbers>

#include "platform/ads/AdsSdk.h"
#include "platform/audio/AudioSystem.h"

namespace hummbox::scenes {

PartyBot* PartyBot::Install(engine::Device& device, std::size_t index) {
  if (auto* mic = audio::AudioSystem::Of(device).syntheticMicrophone()) mic->SetFunction(Hum(index));
  engine::DeviceScope scope(device);
  engine::GameObject* g = device.CreateObject("PartyBot");
  device.DontDestroyOnLoad(g);
  return g->AddComponent<PartyBot>();
}

audio::SyntheticMicrophone::SampleFunction PartyBot::Hum(std::size_t index) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  double pitch = 140.0 + 45.0 * static_cast<double>(index);
  return [pitch](std::int64_t frame, int frequency) {
    double t = static_cast<double>(frame) / frequency;
    double f = pitch * (1.0 + 0.03 * std::sin(kTwoPi * 5.0 * t));
    double phase = kTwoPi * f * t;
    double envelope = 0.5 + 0.5 * std::sin(kTwoPi * 0.7 * t);
    return static_cast<float>(0.3 * envelope * (std::sin(phase) + 0.3 * std::sin(2 * phase)));
  };
}

void PartyBot::Update() {
  engine::Device& d = device();
  // A house ad is left as soon as it may be closed, as a player in a hurry would.
  if (auto* sdk = d.FindService<ads::AdsSdk>(); sdk && sdk->OnScreen()) sdk->CloseAd();
  // The voting manager of the loaded "Game" scene, looked up again only after a scene change.
  if (!voting_) voting_ = d.FindObjectOfType<match::ImitorVotingManager>();
  match::ImitorVotingManager* vm = voting_.Get();
  if (!vm || !vm->CanLocalPlayerVote()) {
    decideAt_ = -1;
    return;
  }
  if (decideAt_ < 0) decideAt_ = d.time().time() + d.random().Range(0.4f, 2.5f);
  if (d.time().time() < decideAt_) return;
  vm->SubmitVote(d.random().Value() < 0.75f);
  decideAt_ = -1;
}

}  // namespace hummbox::scenes
