// The "Game" scene as a whole: loaded networked for a host and three clients, with the built-in
// sound library, the cue and every player object named and standing at its spawn point.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

#include "match/ImitorAudioVisualizer.h"
#include "match/ImitorGameManager.h"
#include "match/ImitorPlayer.h"
#include "match/ImitorRecordingManager.h"
#include "match/ImitorUIManager.h"
#include "match/ImitorVotingManager.h"
#include "platform/anim/CharacterFigure.h"
#include "platform/net/NetObject.h"
#include "scenes/GameAssets.h"
#include "scenes/GameScene.h"
#include "tests/support/GameParty.h"

namespace hummbox::scenes {
namespace {

using ::testing::ElementsAre;
using ::testing::Ge;
using ::testing::SizeIs;

// Checks the sounds by their samples, not just their presence: a clip can have a length and still
// hold silence.
TEST(GameScene, BuiltInSoundLibraryIsRealSound) {
  engine::Device device;
  // Declared after the device, so the scope ends before the device is destroyed.
  engine::DeviceScope scope(device);
  GameAssets& assets = GameAssets::Of(device);
  EXPECT_THAT(assets.loadErrors(), SizeIs(0));
  const auto& categories = assets.soundLibrary().Categories();
  // Fatal, since the loop below would pass without checking anything if the library were empty.
  ASSERT_THAT(categories, SizeIs(Ge(3u)));
  for (const auto& category : categories) {
    EXPECT_GE(category.SoundCount(), 6) << services::ToString(category.Category());
    for (int i = 0; i < category.SoundCount(); ++i) {
      auto* clip = category.GetSound(i);
      ASSERT_NE(clip, nullptr);
      EXPECT_GT(clip->length(), 0.2f) << clip->name();
      // The loudest sample of either sign. A clip that stays at or under 0.1 throughout counts as
      // silent.
      float peak = 0;
      for (float s : clip->data()) peak = std::max(peak, std::abs(s));
      EXPECT_GT(peak, 0.1f) << clip->name() << " is silent";
    }
  }
  ASSERT_NE(assets.prepareToRecordClip(), nullptr);
  // Accepts lengths between 1.45 and 1.55 seconds.
  EXPECT_NEAR(assets.prepareToRecordClip()->length(), 1.5f, 0.05f);
}

// Values below the designer's minimums are caught as the scene is built: each is named in a
// warning and its minimum used, so a match can still run.
TEST(GameScene, DesignerValuesBelowTheirMinimumsAreRaisedWithAWarning) {
  // The callback builds the scene and then overwrites its values. It has to be in that order, as
  // the objects do not exist earlier, and before the match starts, so that the checks made at
  // start-up meet the bad numbers.
  testing::GameParty p(1, [](engine::Device& device) {
    BuildGameScene(device);
    device.FindObjectOfType<match::ImitorGameManager>(true)->totalRounds = 0;
    device.FindObjectOfType<match::ImitorGameManager>(true)->roundScoreDuration = -2;
    // NaN compares false with everything, so a plain "less than the minimum" test would let it
    // through. It is expected to end up as the minimum, 0.
    device.FindObjectOfType<match::ImitorVotingManager>(true)->votingDuration = std::numeric_limits<float>::quiet_NaN();
    device.FindObjectOfType<match::ImitorRecordingManager>(true)->sampleRate = 0;
    device.FindObjectOfType<match::ImitorGameManager>(true)->minimumPlayersToStart = 0;
    auto* hud = device.FindObjectOfType<match::ImitorUIManager>(true);
    match::ImitorAudioVisualizer& reference = *hud->referenceVisualizer.Get();
    reference.waveformPadding = -1;
    reference.minimumBarHeight = -2;
    // The threshold has two ends. This view gets a value above 1 and the recording view below gets
    // one under 0, so both ends are covered.
    reference.silenceThreshold = 1.5f;
    reference.minimumSoundDuration = -0.1f;
    reference.minimumSilenceDuration = std::numeric_limits<float>::quiet_NaN();
    reference.progressLineWidth = -3;
    hud->recordingVisualizer.Get()->silenceThreshold = -0.25f;
  });
  // The minimum of 0 players was raised to 1, which the single host satisfies.
  ASSERT_TRUE(p.StartWithPlayers());
  engine::Device& d = p.dev(0);
  EXPECT_EQ(p.controller(0)->totalRounds, 1);
  EXPECT_EQ(p.controller(0)->roundScoreDuration, 0.0f);
  EXPECT_EQ(d.FindObjectOfType<match::ImitorVotingManager>(true)->votingDuration, 0.0f);
  EXPECT_EQ(d.FindObjectOfType<match::ImitorRecordingManager>(true)->sampleRate, 1);
  EXPECT_TRUE(d.log().Contains("[ImitorGameManager] totalRounds is 0, below its minimum 1; using 1."));
  EXPECT_TRUE(d.log().Contains("[ImitorRecordingManager] sampleRate is 0, below its minimum 1; using 1."));
  EXPECT_EQ(p.controller(0)->minimumPlayersToStart, 1);
  EXPECT_TRUE(d.log().Contains("[ImitorGameManager] minimumPlayersToStart is 0, below its minimum 1; using 1."));
  // The views hold theirs once they wake or first show a clip, hidden as they are in the lobby.
  auto* hud = d.FindObjectOfType<match::ImitorUIManager>(true);
  match::ImitorAudioVisualizer& reference = *hud->referenceVisualizer.Get();
  // Giving each view a clip is what makes it correct its values, so the checks on the views have
  // to come after this.
  p.On(0, [&] {
    audio::AudioClip* clip = GameAssets::Of(d).soundLibrary().GetSound(0, 0);
    reference.SetClip(clip);
    hud->recordingVisualizer.Get()->SetClip(clip);
  });
  EXPECT_EQ(reference.waveformPadding, 0.0f);
  EXPECT_EQ(reference.minimumBarHeight, 0.0f);
  EXPECT_EQ(reference.silenceThreshold, 1.0f);
  EXPECT_EQ(reference.minimumSoundDuration, 0.0f);
  // This one was NaN, not a negative number, and still becomes 0.
  EXPECT_EQ(reference.minimumSilenceDuration, 0.0f);
  EXPECT_EQ(reference.progressLineWidth, 0.0f);
  EXPECT_EQ(hud->recordingVisualizer.Get()->silenceThreshold, 0.0f);
  // A value with two limits is reported with its range, one with only a lower limit by its
  // minimum, as for progressLineWidth below.
  EXPECT_TRUE(d.log().Contains("[ImitorAudioVisualizer] silenceThreshold is 1.5, outside its range 0 to 1; using 1."));
  EXPECT_TRUE(
      d.log().Contains("[ImitorAudioVisualizer] silenceThreshold is -0.25, outside its range 0 to 1; using 0."));
  EXPECT_TRUE(d.log().Contains("[ImitorAudioVisualizer] progressLineWidth is -3, below its minimum 0; using 0."));
}

TEST(GameScene, LoadsNetworkedForHostAndThreeClientsWithPlayersNamedAndPlaced) {
  testing::GameParty p(4);
  // Only the host gets a name, with spaces around it; the others show what a player without one is
  // called.
  p.LoadProfile(0, {.PlayerName = "  Hostess  "});
  ASSERT_TRUE(p.StartWithPlayers());

  // Here i is the device looking and id the player looked at, so sixteen pairs are checked: what
  // the host sees, each client has to see too.
  for (std::size_t i = 0; i < 4; ++i) {
    match::ImitorGameManager* manager = p.controller(i);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->CurrentState(), match::ImitorGameState::Lobby);
    EXPECT_EQ(manager->SelectedSoundCategory(), services::SoundCategory::animals);
    EXPECT_EQ(manager->PlayerCount(), 4);
    // The size is checked before single players are fetched, so a missing one stops the test here.
    ASSERT_THAT(manager->GetPlayers(), SizeIs(4));
    for (net::ClientId id = 0; id < 4; ++id) {
      match::ImitorPlayer* player = p.player(i, id);
      ASSERT_NE(player, nullptr);
      EXPECT_EQ(player->PlayerIndex(), static_cast<int>(id));
      // Device i joined as client i, the host being 0, so each device has exactly one local
      // player.
      EXPECT_EQ(player->IsLocal(), id == i);
      // Slots 0..3 stand left to right at the four spawn points.
      EXPECT_FLOAT_EQ(player->transform().position().x, (static_cast<float>(id) - 1.5f) * 1.4f);
      ASSERT_NE(player->CharacterInstance(), nullptr);
      EXPECT_NE(player->CharacterInstance()->GetComponent<anim::CharacterFigure>(), nullptr);
      // The figure carries no network object of its own, on itself or below it; only the player
      // that holds it is networked.
      EXPECT_EQ(player->CharacterInstance()->GetComponentInChildren<net::NetObject>(true), nullptr);
    }
    // Read on all four devices, so the name arrives at the clients as well, and without its
    // spaces.
    EXPECT_EQ(p.player(i, 0)->PlayerName(), "Hostess");
    EXPECT_EQ(p.player(i, 0)->gameObject().name(), "Player 1 - Hostess");
    // The number is the index plus one. Player 2 has no name of its own, so "Player 3" stands in
    // for it and appears twice.
    EXPECT_EQ(p.player(i, 2)->gameObject().name(), "Player 3 - Player 3");
  }
}

}  // namespace
}  // namespace hummbox::scenes
