// RoundsParty: an in-process party for whole-match tests and benchmarks. A host and its clients
// are devices of one engine::Party (one manual clock, a fixed frame step) joined by a loopback
// hub; each device has headless audio with a synthetic microphone, the same sound library, and
// a "Game" scene holding the match controller, the voting manager, the recorder, the two
// waveform views and the audio sources, wired as the designer wires them. The host spawns one
// player object per connected client, at the slot the controller gives it.
//
//   RoundsParty party({.players = 4});
//   party.Connect();            // host up, "Game" loaded everywhere, clients joined, players spawned
//   party.StartMatch();         // what the match start does once its ticket gate has passed
//   party.RunUntilState(ImitorGameState::FinalScore, 2000);
//
// Votes go through the voting screen's calls (CanLocalPlayerVote, SubmitVote): set `voter` and
// every device asks it once per frame while it may vote.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorRecordingManager.h"
#include "match/ImitorSoundCategory.h"
#include "match/ImitorVotingManager.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/SyntheticMicrophone.h"
#include "platform/engine/Device.h"
#include "platform/engine/Party.h"
#include "platform/net/LoopbackTransport.h"
#include "platform/net/NetCore.h"
#include "platform/net/NetObject.h"

namespace hummbox::match::test {

struct RoundsPartyConfig {
  int players = 2;                                 // devices; the first is the host
  double frameStep = 1.0 / 60.0;                   // seconds per frame of the shared clock
  std::vector<float> referenceSeconds = {2.0f, 2.5f, 3.0f, 1.5f, 2.0f};  // one "animals" clip each
  float cueSeconds = 0.5f;                         // the recording cue: the countdown's length
  std::int32_t totalRounds = 5;
  float votingDuration = 5;
  std::uint32_t seed = 7;
};

class RoundsParty {
 public:
  // What a device decides when it may vote: true like, false dislike, nullopt abstain.
  using Voter = std::function<std::optional<bool>(std::size_t device, std::int32_t round, std::int32_t performer)>;

  explicit RoundsParty(RoundsPartyConfig config = {}) : config_(std::move(config)), party_(config_.frameStep) {
    hub_ = net::LoopbackHub::Create();
    for (int i = 0; i < config_.players; ++i) AddDevice();
    party_.afterFrame = [this] { CastVotes(); };
  }

  ~RoundsParty() {
    for (std::size_t i = 0; i < size(); ++i) {
      engine::DeviceScope scope(dev(i));
      if (auto* core = dev(i).FindService<net::NetCore>()) core->Shutdown(true);
    }
  }

  std::size_t size() const { return party_.size(); }
  engine::Device& dev(std::size_t i) { return party_.device(i); }
  engine::Party& party() { return party_; }
  net::LoopbackHub& hub() { return *hub_; }
  net::NetCore& core(std::size_t i) { return *dev(i).FindService<net::NetCore>(); }
  audio::SyntheticMicrophone& mic(std::size_t i) { return *audio::AudioSystem::Of(dev(i)).syntheticMicrophone(); }
  ImitorGameManager* game(std::size_t i) { return dev(i).FindObjectOfType<ImitorGameManager>(true); }
  ImitorVotingManager* voting(std::size_t i) { return dev(i).FindObjectOfType<ImitorVotingManager>(true); }
  ImitorRecordingManager* recorder(std::size_t i) { return dev(i).FindObjectOfType<ImitorRecordingManager>(true); }
  ImitorSoundCategory& library(std::size_t i) { return *libraries_.at(i); }
  ImitorPlayer* localPlayer(std::size_t i) {
    engine::DeviceScope scope(dev(i));
    return game(i) ? game(i)->GetLocalPlayer() : nullptr;
  }

  // Runs `f` with device i current, as game code always runs inside its device's frame.
  template <class F>
  decltype(auto) On(std::size_t i, F&& f) {
    engine::DeviceScope scope(dev(i));
    return f();
  }

  // Steps frames until `done` holds, at most `maxSeconds` of clock time.
  bool Run(const std::function<bool()>& done, double maxSeconds) { return party_.RunUntil(done, maxSeconds); }
  bool RunUntilState(ImitorGameState state, double maxSeconds) {
    return Run([&] { return game(0) && game(0)->CurrentState() == state; }, maxSeconds);
  }

  // Host up, "Game" loaded for everyone, every client connected and synchronized, one player
  // object per client. False when the party does not come together within its bound.
  bool Connect() {
    if (!On(0, [&] { return core(0).StartHost(transports_[0]); })) return false;
    if (On(0, [&] { return core(0).Scenes()->LoadForAll("Game"); }) != net::SceneLoadStatus::Started) return false;
    party_.StepFrame();
    for (std::size_t i = 1; i < size(); ++i)
      if (!On(i, [&] { return core(i).StartClient(transports_[i]); })) return false;
    bool synced = Run(
        [&] {
          for (std::size_t i = 1; i < size(); ++i)
            if (!core(i).IsConnected() || !game(i) || !game(i)->IsSpawned()) return false;
          return core(0).ConnectedIds().size() == size();
        },
        10);
    if (!synced) return false;
    On(0, [&] {
      for (net::ClientId id : core(0).ConnectedIds()) SpawnPlayer(id);
    });
    return Run(
        [&] {
          for (std::size_t i = 0; i < size(); ++i) {
            ImitorPlayer* p = localPlayer(i);
            if (!p || p->PlayerIndex() < 0) return false;
          }
          return true;
        },
        10);
  }

  // What the match start does once its ticket gate has passed: round 0, started, scores reset,
  // used sounds cleared, the loop started.
  void StartMatch() {
    On(0, [&] {
      ImitorGameManager* gm = game(0);
      gm->networkRound = 0;
      gm->networkGameStarted = true;
      voting(0)->ResetMatchScores();
      gm->ClearUsedSoundIndices();
      gm->StartGameLoopServer();
    });
  }

  // Disconnects device i on the spot (a phone that drops out).
  void DropClient(std::size_t i) { hub_->Drop(*transports_.at(i)); }

  Voter voter;
  // Votes cast, as (device, round, performer, liked), in order.
  struct CastVote {
    std::size_t device;
    std::int32_t round, performer;
    bool liked;
  };
  std::vector<CastVote> castVotes;

 private:
  static engine::Prefab PlayerPrefab() {
    return {"Player", [](engine::GameObject& root) {
              root.AddComponent<net::NetObject>();
              root.AddComponent<ImitorPlayer>();
            }};
  }

  void AddDevice() {
    std::size_t index = party_.size();
    engine::DeviceConfig dc = party_.Config(index == 0 ? "host" : "client" + std::to_string(index));
    dc.seed = config_.seed + static_cast<std::uint32_t>(index);
    engine::Device& d = party_.AddDevice(dc);
    engine::DeviceScope scope(d);
    audio::AudioSystem::Install(d, {});
    // Each device hears its own sawtooth (cheap to make), so that the takes differ.
    std::int64_t period = 100 + 37 * static_cast<std::int64_t>(index);
    mic(index).SetFunction([period](std::int64_t frame, int) {
      return static_cast<float>(frame % period) / static_cast<float>(period) - 0.5f;
    });
    libraries_.push_back(MakeLibrary());
    cues_.push_back(config_.cueSeconds > 0 ? MakeTone("PrepareToRecord", config_.cueSeconds, 880) : nullptr);
    d.scenes().Register("MainMenu", [](engine::Device& dev) { dev.CreateObject("Menu"); });
    d.scenes().Register("Game", [this, index](engine::Device& dev) { BuildGame(dev, index); });
    d.scenes().LoadSceneNow("MainMenu");
    net::NetCore& core = net::NetCore::Install(d);
    core.Config().version = 6;
    core.Config().templates = {PlayerPrefab()};
    transports_.push_back(hub_->CreateTransport(d));
  }

  static audio::AudioClip* MakeTone(const std::string& name, float seconds, float hz) {
    int frames = static_cast<int>(seconds * 44100.0f);
    audio::AudioClip* clip = audio::AudioClip::Create(name, frames, 1, 44100);
    std::vector<float> samples(static_cast<std::size_t>(frames));
    for (int f = 0; f < frames; ++f) samples[f] = 0.25f * std::sin(6.2831853f * hz * static_cast<float>(f) / 44100.0f);
    clip->SetData(samples, 0);
    return clip;
  }

  std::unique_ptr<ImitorSoundCategory> MakeLibrary() {
    auto clips = std::make_shared<SoundClipList>();
    for (std::size_t k = 0; k < config_.referenceSeconds.size(); ++k)
      clips->push_back(MakeTone("reference_" + std::to_string(k), config_.referenceSeconds[k], 300.0f + 50.0f * k));
    return std::make_unique<ImitorSoundCategory>(SoundCategoryList{ImitorSoundCategoryData(SoundCategory::animals, clips)});
  }

  void BuildGame(engine::Device& d, std::size_t index) {
    auto* views = d.CreateObject("Views");
    auto* referenceView = d.CreateObject("ReferenceView", views)->AddComponent<ImitorAudioVisualizer>();
    auto* recordingView = d.CreateObject("RecordingView", views)->AddComponent<ImitorAudioVisualizer>();
    auto* referenceSource = d.CreateObject("ReferenceSource")->AddComponent<audio::AudioSource>();

    auto* votingObject = d.CreateObject("VotingManager");
    votingObject->AddComponent<net::NetObject>();
    auto* votingManager = votingObject->AddComponent<ImitorVotingManager>();
    auto* playbackSource = votingObject->AddComponent<audio::AudioSource>();

    auto* recorder = d.CreateObject("RecordingManager")->AddComponent<ImitorRecordingManager>();

    auto* gameObject = d.CreateObject("GameManager");
    gameObject->AddComponent<net::NetObject>();
    auto* gm = gameObject->AddComponent<ImitorGameManager>();
    for (std::size_t s = 0; s < gm->spawnPoints.size(); ++s)
      gm->spawnPoints[s] = d.CreateObject("SpawnPoint" + std::to_string(s));
    gm->soundVisualizer = referenceView;
    gm->recordingManager = recorder;
    gm->votingManager = votingManager;
    gm->totalRounds = config_.totalRounds;
    gm->prepareToRecordClip = cues_[index];
    gm->soundCategory = libraries_[index].get();
    gm->soundAudioSource = referenceSource;

    votingManager->gameManager = gm;
    votingManager->audioSource = playbackSource;
    votingManager->audioVisualizer = recordingView;
    votingManager->votingDuration = config_.votingDuration;

    recorder->gameManager = gm;
    recorder->votingManager = votingManager;
    recorder->audioVisualizer = recordingView;
  }

  void SpawnPlayer(net::ClientId id) {
    ImitorGameManager* gm = game(0);
    std::int32_t slot = gm->GetPlayerIndexForClient(id);
    engine::GameObject* point = gm->GetSpawnPoint(id);
    net::NetObject* object =
        net::NetObject::Instantiate(PlayerPrefab(), point ? point->transform().position() : engine::Vec3{});
    if (!object || !object->SpawnAsPlayer(id)) return;
    object->GetComponent<ImitorPlayer>()->InitializeServer(slot, "Player " + std::to_string(slot + 1));
  }

  void CastVotes() {
    if (!voter) return;
    for (std::size_t i = 0; i < size(); ++i) {
      engine::DeviceScope scope(dev(i));
      ImitorVotingManager* vm = voting(i);
      ImitorGameManager* gm = game(i);
      if (!vm || !gm || !vm->CanLocalPlayerVote()) continue;
      std::int32_t round = gm->CurrentRound(), performer = vm->CurrentRecordingIndex();
      std::optional<bool> choice = voter(i, round, performer);
      if (!choice) continue;
      vm->SubmitVote(*choice);
      castVotes.push_back({i, round, performer, *choice});
    }
  }

  RoundsPartyConfig config_;
  engine::Party party_;
  std::shared_ptr<net::LoopbackHub> hub_;
  std::vector<std::shared_ptr<net::LoopbackTransport>> transports_;
  std::vector<std::unique_ptr<ImitorSoundCategory>> libraries_;
  std::vector<audio::AudioClip*> cues_;
};

}  // namespace hummbox::match::test
