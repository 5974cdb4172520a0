/*
 * Builds a local party whose devices each hear their own synthetic sound, and drives it through
 * votes, profiles and injected messages. The constructor holds one "Load" call per device at the
 * cloud store; LoadProfile seeds a record and lets that call go, and StartMatch does so for
 * profiles still not ready before the base class starts the match. Votes are cast from the party's
 * after-frame hook, so they happen only while frames are being stepped.
 */
#include "tests/support/GameParty.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSystem.h"
#include "platform/net/NetObject.h"
#include "platform/net/Protocol.h"
#include "scenes/GameAssets.h"
#include "scenes/GameScene.h"
#include "services/ImitorSoundCategoryData.h"

namespace hummbox::testing {

namespace {

scenes::LocalPartyConfig Config(int devices) {
  return {.players = devices, .setUpDevice = [](engine::Device& device, std::size_t index) {
            audio::AudioSystem::Install(device, {});
            // A sawtooth is cheap to make; a period of its own per device keeps the takes apart.
            std::int64_t period = 100 + 37 * static_cast<std::int64_t>(index);
            // The ramp runs from -0.5 to just under 0.5. Device 1 has period 37 + 100 = 137: frame
            // 0 gives -0.5, frame 136 about 0.49, and frame 137 starts again at -0.5. The period
            // is captured by value because the function outlives this setup call.
            audio::AudioSystem::Of(device).syntheticMicrophone()->SetFunction([period](std::int64_t frame, int) {
              return static_cast<float>(frame % period) / static_cast<float>(period) - 0.5f;
            });
          }};
}

audio::AudioClip* Tone(const std::string& name, float seconds, float hz) {
  int frames = static_cast<int>(seconds * 44100.0f);
  audio::AudioClip* clip = audio::AudioClip::Create(name, frames, 1, 44100);
  std::vector<float> samples(static_cast<std::size_t>(frames));
  for (int f = 0; f < frames; ++f) samples[f] = 0.25f * std::sin(6.2831853f * hz * static_cast<float>(f) / 44100.0f);
  clip->SetData(samples, 0);
  return clip;
}

}  // namespace

GameParty::GameParty(int devices, SceneBuilder game) : LocalParty(Config(devices)) {
  // An empty builder skips the registration and leaves the base party's scenes as they are.
  if (game)
    for (std::size_t i = 0; i < size(); ++i) dev(i).scenes().Register(std::string(scenes::kGameSceneName), game);
  // The hook keeps this object's address, so a GameParty has to stay where it was constructed
  // while frames run.
  party().afterFrame = [this] { CastVotes(); };
  for (std::size_t i = 0; i < size(); ++i) online(i)->cloud.Hooks().HoldNext("Load");
}

audio::SyntheticMicrophone& GameParty::mic(std::size_t i) {
  return *audio::AudioSystem::Of(dev(i)).syntheticMicrophone();
}

void GameParty::LoadProfile(std::size_t i, profile::PlayerData data) {
  profile::PlayerDataManager& owner = profile(i);
  if (!owner.IsReady()) {
    profile::PlayerWalletSave record;
    record.PlayerName = data.PlayerName;
    record.PlayerTickets = data.PlayerTickets;
    record.PlayerCoins = data.PlayerCoins;
    record.SelectedSkin = data.SelectedSkin;
    record.OwnedSkins = std::vector<std::optional<std::string>>(data.OwnedSkins.begin(), data.OwnedSkins.end());
    server::embedded::ServiceHooks& hooks = online(i)->cloud.Hooks();
    // Seeded while the load is still held, so that the load finds this record once it is released.
    online(i)->cloud.Seed(profile::PlayerDataManager::WALLET_KEY, record.ToJson().dump());
    // The device may not have issued its load yet; releasing before a call is held would let
    // nothing through.
    Run([&] { return hooks.HeldCount() > 0; });
    hooks.ReleaseHeld();
    Run([&] { return owner.IsReady(); });
    return;
  }
  // A ready profile has no held load left, so the values go in through the setters. Skins are
  // added before one is selected, and DataLoaded fires last so that its listeners see all the new
  // values.
  On(i, [&] {
    owner.SetPlayerName(data.PlayerName);
    owner.SetPlayerTickets(data.PlayerTickets);
    owner.SetPlayerCoins(data.PlayerCoins);
    for (const std::string& skin : data.OwnedSkins) owner.AddOwnedSkin(skin);
    owner.SetSelectedSkin(data.SelectedSkin);
    owner.DataLoaded.Invoke();
  });
}

bool GameParty::StartMatch() {
  for (std::size_t i = 0; i < size(); ++i)
    if (!profile(i).IsReady()) LoadProfile(i, {});
  return LocalParty::StartMatch();
}

void GameParty::UseReferenceSounds(const std::vector<float>& seconds) {
  for (std::size_t i = 0; i < size(); ++i)
    On(i, [&] {
      auto clips = std::make_shared<services::SoundClipList>();
      // Clip k sounds at 300 + 50k Hz, so three lengths give tones of 300, 350 and 400 Hz.
      for (std::size_t k = 0; k < seconds.size(); ++k)
        clips->emplace_back(Tone("reference_" + std::to_string(k), seconds[k], 300.0f + 50.0f * static_cast<float>(k)));
      auto list = std::make_shared<services::SoundCategoryList>();
      list->emplace_back(services::SoundCategory::animals, clips);
      scenes::GameAssets::Of(dev(i)).soundLibrary().SetRuntimeCategories(list);
    });
}

void GameParty::SetTotalRounds(std::int32_t rounds) {
  // A device without a controller is skipped silently, so the game scene must be up before this
  // call has an effect.
  for (std::size_t i = 0; i < size(); ++i)
    if (match::ImitorGameManager* manager = controller(i)) manager->totalRounds = rounds;
}

bool GameParty::RunUntilState(match::ImitorGameState state, double maxSeconds) {
  // Only device 0 is asked; clients may still be in an earlier state when this returns true.
  return Run([&] { return controller(0) && controller(0)->CurrentState() == state; }, maxSeconds);
}

void GameParty::InjectServerRpc(std::size_t i, const net::NetBehaviour& behaviour, const net::NetSlot& slot,
                                const net::ByteWriter& args) {
  net::NetObject* object = behaviour.netObject();
  const auto& behaviours = object->Behaviours();
  // The message names the behaviour by its position on its object, found here by address, so the
  // behaviour must belong to that object.
  auto index = std::find(behaviours.begin(), behaviours.end(), &behaviour) - behaviours.begin();
  net::ByteWriter body;
  body.WriteVarU64(object->NetworkObjectId());
  body.WriteVarU64(static_cast<std::uint64_t>(index));
  body.WriteVarU64(slot.index());
  body.WriteRaw(args.data());
  net::ByteWriter frame;
  net::protocol::AppendMessage(frame, net::protocol::Msg::ServerRpc, body.data());
  // The host-side handle of device i's transport is what makes the host take this frame as coming
  // from that device.
  hub().InjectToHost(hub().HostSideHandle(transport(i)), frame.Take());
}

void GameParty::CastVotes() {
  if (!voter) return;
  for (std::size_t i = 0; i < size(); ++i) {
    engine::DeviceScope scope(dev(i));
    // Asked every frame: the scene's own references, not a search of every object.
    match::ImitorGameManager* manager = match::ImitorGameManager::Instance();
    match::ImitorVotingManager* votes = manager ? manager->votingManager.Get() : nullptr;
    if (!votes || !votes->CanLocalPlayerVote()) continue;
    // Read before SubmitVote, so the kept record names the take that was voted on even if the vote
    // moves the match on.
    std::int32_t round = manager->CurrentRound(), performer = votes->CurrentRecordingIndex();
    std::optional<bool> choice = voter(i, round, performer);
    // Abstaining submits nothing, so the voter is asked again next frame for as long as the device
    // may vote.
    if (!choice) continue;
    votes->SubmitVote(*choice);
    castVotes.push_back({i, round, performer, *choice});
  }
}

}  // namespace hummbox::testing
