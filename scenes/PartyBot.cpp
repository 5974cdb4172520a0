#include "scenes/PartyBot.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ads/AdsSdk.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/FileMicrophone.h"
#include "platform/engine/FileUtil.h"
#include "scenes/GameScene.h"

namespace hummbox::scenes {

PartyBot* PartyBot::Install(engine::Device& device, std::size_t index, std::uint32_t voteSeed) {
  if (auto* mic = audio::AudioSystem::Of(device).syntheticMicrophone()) mic->SetFunction(Voice(index));
  engine::DeviceScope scope(device);
  engine::GameObject* g = device.CreateObject("PartyBot");
  device.DontDestroyOnLoad(g);
  PartyBot* bot = g->AddComponent<PartyBot>();
  bot->voteSeed_ = voteSeed;
  return bot;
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

audio::SyntheticMicrophone::SampleFunction PartyBot::Voice(std::size_t index) {
  // The built-in sounds in a fixed order, so a seat sings the same sound on every machine.
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  std::filesystem::path folder = engine::AssetsFolder() / "sounds";
  if (std::filesystem::is_directory(folder, ec))
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (std::size_t tried = 0; tried < files.size(); ++tried)
    if (auto fed = audio::FileMicrophone::Load(files[(index * 5 + tried) % files.size()])) return fed->Function();
  return Hum(index);
}

bool PartyBot::Likes(std::uint32_t voteSeed, std::int32_t round, std::int32_t performer) {
  // A small integer hash (splitmix-style) of the three: three likes in four, spread evenly.
  std::uint64_t x = voteSeed * 0x9E3779B97F4A7C15ull + static_cast<std::uint64_t>(round) * 0xBF58476D1CE4E5B9ull +
                    static_cast<std::uint64_t>(performer) * 0x94D049BB133111EBull;
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x % 4 != 0;
}

void PartyBot::Update() {
  engine::Device& d = device();
  // The match's house ad (on the way out) is left as soon as it may be closed, as a player in a
  // hurry would; on the menu the room entry closes the ads its presses bring.
  if (d.scenes().ActiveSceneName() == kGameSceneName)
    if (auto* sdk = d.FindService<ads::AdsSdk>(); sdk && sdk->OnScreen()) sdk->CloseAd();
  // The objects of the loaded "Game" scene, looked up again only after a scene change.
  if (!voting_) voting_ = d.FindObjectOfType<match::ImitorVotingManager>();
  if (!controller_) controller_ = d.FindObjectOfType<match::ImitorGameManager>();
  match::ImitorVotingManager* vm = voting_.Get();
  if (!vm || !vm->CanLocalPlayerVote()) {
    decideAt_ = -1;
    return;
  }
  if (decideAt_ < 0) decideAt_ = d.time().time() + d.random().Range(0.4f, 2.5f);
  if (d.time().time() < decideAt_) return;
  std::int32_t round = controller_ ? controller_.Get()->CurrentRound() : 0;
  vm->SubmitVote(Likes(voteSeed_, round, vm->CurrentRecordingIndex()));
  decideAt_ = -1;
}

}  // namespace hummbox::scenes
