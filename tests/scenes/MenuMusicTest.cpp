// The menu's music as a player hears it, on the headless mixer: the app's own start scene plays
// its loop from start-up through the menu, the "Game" scene holds it while a match runs, the
// menu brings it back, and the Music toggle silences it and brings it back — a choice the next
// start keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio/AudioSystem.h"
#include "platform/audio/NullOutput.h"
#include "platform/engine/TempFolder.h"
#include "platform/ui/UiDriver.h"
#include "scenes/GameScene.h"
#include "scenes/LocalParty.h"
#include "scenes/MainMenuScene.h"
#include "services/AudioManager.h"

namespace hummbox::scenes {
namespace {

class MenuMusicTest : public ::testing::Test {
 protected:
  // The app on `players` devices, from its start screen; waits for the menu when `wait`.
  std::unique_ptr<LocalParty> Start(int players = 1, bool wait = true) {
    auto party = std::make_unique<LocalParty>(LocalPartyConfig{
        .players = players,
        .setUpDevice = [](engine::Device& d, std::size_t) { audio::AudioSystem::Install(d, {.keepNullOutput = true}); },
        .backend = backend_,
        .dataRoot = folder_.path(),
        .startScreen = true});
    if (wait) {
      EXPECT_TRUE(party->WaitInitialized());
    }
    return party;
  }
  // The loudest sample the first device's speakers got over a fifth of a second of real time.
  static float Heard(LocalParty& party) {
    audio::NullOutput& out = *audio::AudioSystem::Of(party.dev(0)).nullOutput();
    party.StepFrame();  // what was set before mixes from here on
    const std::size_t from = out.kept().size();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (std::chrono::steady_clock::now() < until) {
      party.StepFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    float peak = 0;
    for (std::size_t i = from; i < out.kept().size(); ++i) peak = std::max(peak, std::abs(out.kept()[i]));
    return peak;
  }
  // Opens the settings (past the daily reward reminder a first start shows) and presses Music.
  static void PressMusic(LocalParty& party) {
    for (const char* button : {"DailyRewardPopupCloseButton", "SettingsButton", "MusicToggle"}) {
      party.On(0, [&] {
        ui::UiDriver driver(party.dev(0));
        if (driver.IsVisible(button)) {
          EXPECT_EQ(driver.Click(button), ui::ClickResult::Clicked) << button;
        }
      });
      for (int i = 0; i < 30; ++i) party.StepFrame();  // the panels' fades
    }
  }

  engine::TempFolder folder_{"menu-music"};
  std::shared_ptr<server::embedded::EmbeddedBackend> backend_ = std::make_shared<server::embedded::EmbeddedBackend>();
};

TEST_F(MenuMusicTest, TheMusicPlaysThroughTheMenuAndTheToggleSilencesItForGood) {
  {
    auto party = Start();
    ASSERT_EQ(party->dev(0).scenes().ActiveSceneName(), kMainMenuSceneName);
    auto* music = party->On(0, [] { return services::AudioManager::Instance()->m_MusicSource.Get(); });
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(music->loop());
    EXPECT_GT(Heard(*party), 0.05f) << "nothing else plays: the music is heard";
    PressMusic(*party);
    EXPECT_EQ(Heard(*party), 0.0f) << "toggled off";
  }
  {
    auto party = Start(1, false);
    EXPECT_EQ(Heard(*party), 0.0f) << "still off after a restart, from the start screen on";
    ASSERT_TRUE(party->WaitInitialized());
    EXPECT_EQ(Heard(*party), 0.0f) << "and in the menu";
    PressMusic(*party);
    EXPECT_GT(Heard(*party), 0.05f) << "toggled on again";
  }
}

TEST_F(MenuMusicTest, AMatchHoldsTheMusicAndTheMenuBringsItBack) {
  auto party = Start(2);
  EXPECT_GT(Heard(*party), 0.05f);
  ASSERT_TRUE(party->StartAll());
  ASSERT_EQ(party->dev(0).scenes().ActiveSceneName(), kGameSceneName);
  EXPECT_EQ(Heard(*party), 0.0f) << "the lobby of a match is quiet";
  party->On(0, [&] { party->dev(0).scenes().LoadSceneNow(std::string(kMainMenuSceneName)); });
  EXPECT_GT(Heard(*party), 0.05f) << "back in the menu";
}

}  // namespace
}  // namespace hummbox::scenes
