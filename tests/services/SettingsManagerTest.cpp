// The settings panel and the audio service: what the stored values read as and put on the
// mixer, each click stored and saved at once, the privacy button, and the audio service's
// sources and its newest-copy-wins rule.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/engine/Party.h"
#include "platform/engine/Preferences.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/ui/UiDriver.h"
#include "scenes/MainMenuScene.h"
#include "scenes/StartScene.h"
#include "scenes/UiSounds.h"
#include "services/AudioManager.h"
#include "services/SettingsManager.h"

namespace hummbox::services::test {
namespace {

// Runs the real menu and start scenes on a simulated phone, presses their buttons through the UI
// driver and checks the results in the mixer, the preferences file and the visible toggles. The
// settings tests load the main menu, whose SettingsManager reads the stored values and applies
// them; the audio tests load the start scene, which supplies the AudioManager. Preferences meant
// to affect the first reading must therefore be written before the menu is opened. Stored values
// are checked through the file, so a change that stayed in memory wouldn't pass.
struct MenuPhone {
  MenuPhone() { scenes::RegisterMainMenuScene(dev); }
  void OpenMenu() {
    dev.scenes().LoadSceneNow("MainMenu");
    party.StepFrames(2);
  }
  float Level(const char* parameter) {
    // Starts at 1, which no test expects, so a parameter that can't be read isn't mistaken for 0
    // or -80.
    float db = 1;
    EXPECT_TRUE(audio::AudioSystem::Of(dev).mixer().GetFloat(parameter, db)) << parameter;
    return db;
  }
  // A failed assertion leaves only this helper, not the calling test, so the checks after the
  // click still run.
  void Click(const char* name) { ASSERT_EQ(driver.Click(name), ui::ClickResult::Clicked) << name; }
  // The value the preferences file holds for `key`, read afresh from disk.
  std::optional<int> Stored(const std::string& key) {
    engine::Preferences disk(dev.prefs().file(), dev.log());
    // A missing key has to stay distinct from a stored 0, because the first means on and the
    // second off.
    if (!disk.HasKey(key)) return std::nullopt;
    return disk.GetInt(key);
  }

  // Sixty steps make one second of game time, which the fade test relies on.
  engine::Party party{1.0 / 60};
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  ui::UiDriver driver{dev};
};

class SettingsTest : public ::testing::Test, public MenuPhone {};

// A plain test, not one on the fixture, because each row needs a fresh phone whose preferences are
// filled before the menu loads.
TEST(Settings, StoredValuesTable) {
  struct Case {
    const char* why;
    std::optional<int> stored;  // none: the key is missing
    // Only a missing key or exactly 1 reads as on; 2 and -1 are off, so the value isn't treated as
    // true when non-zero.
    bool on;
  } cases[] = {{"missing", std::nullopt, true}, {"1", 1, true}, {"0", 0, false}, {"2", 2, false}, {"-1", -1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MenuPhone t;
    if (c.stored)
      for (const char* key : {SettingsManager::MUSIC_KEY, SettingsManager::UI_KEY, SettingsManager::HAPTICS_KEY})
        t.dev.prefs().SetInt(key, *c.stored);
    t.OpenMenu();
    SettingsManager* settings = SettingsManager::Instance();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->MusicIsOn(), c.on);
    EXPECT_EQ(settings->UIIsOn(), c.on);
    EXPECT_EQ(settings->HapticsIsOn, c.on);
    // Off is the level -80, and on is 0, which leaves the sound unchanged.
    const float db = c.on ? 0.0f : -80.0f;
    EXPECT_EQ(t.Level("MusicVolume"), db);
    EXPECT_EQ(t.Level("UIVolume"), db);
    t.Click("SettingsButton");
    for (const char* toggle : {"MusicToggle", "UISoundsToggle", "HapticsToggle"}) {
      EXPECT_EQ(t.driver.IsVisible("MainMenu/SettingsPanel/Box/" + std::string(toggle) + "/On"), c.on) << toggle;
      EXPECT_EQ(t.driver.IsVisible("MainMenu/SettingsPanel/Box/" + std::string(toggle) + "/Off"), !c.on) << toggle;
    }
  }
}

TEST_F(SettingsTest, EachClickFlipsAppliesAndSavesAtOnce) {
  // The click reverses the state as read, not the number: 2 reads as off, so the first click
  // stores 1 and the second 0.
  dev.prefs().SetInt(SettingsManager::MUSIC_KEY, 2);  // reads as off
  OpenMenu();
  Click("SettingsButton");
  party.StepFrame();
  Click("MusicToggle");  // off -> on, stored as 1
  EXPECT_EQ(Level("MusicVolume"), 0);
  EXPECT_EQ(Stored(SettingsManager::MUSIC_KEY), 1);
  Click("MusicToggle");  // before the handler returned, the level and the file had changed
  EXPECT_EQ(Level("MusicVolume"), -80);
  EXPECT_EQ(Stored(SettingsManager::MUSIC_KEY), 0);
  EXPECT_TRUE(driver.IsVisible("MainMenu/SettingsPanel/Box/MusicToggle/Off"));

  Click("UISoundsToggle");
  EXPECT_EQ(Level("UIVolume"), -80);
  EXPECT_EQ(Stored(SettingsManager::UI_KEY), 0);

  Click("HapticsToggle");
  EXPECT_FALSE(SettingsManager::Instance()->HapticsIsOn);
  EXPECT_EQ(Stored(SettingsManager::HAPTICS_KEY), 0);
  EXPECT_EQ(Level("MusicVolume"), -80) << "haptics touches no level";
  EXPECT_EQ(Level("UIVolume"), -80);
  EXPECT_EQ(Level("MasterVol"), 0);
}

TEST_F(SettingsTest, WithoutAMixerTheTogglesStillFlipAndSave) {
  OpenMenu();
  // Only the controller loses its mixer. The device's own keeps the 0 set while the menu loaded,
  // so the level checked below stays put although the setting is now off.
  SettingsManager::Instance()->m_MainAudioMixer = nullptr;
  Click("SettingsButton");
  party.StepFrame();
  Click("MusicToggle");
  EXPECT_EQ(Level("MusicVolume"), 0);
  EXPECT_EQ(Stored(SettingsManager::MUSIC_KEY), 0);
  EXPECT_TRUE(driver.IsVisible("MainMenu/SettingsPanel/Box/MusicToggle/Off"));
}

TEST_F(SettingsTest, ThePrivacyButtonOpensTheConfiguredAddressOnlyWhenThereIsOne) {
  OpenMenu();
  Click("SettingsButton");
  party.StepFrame();
  Click("PrivacyButton");
  EXPECT_EQ(dev.app().lastOpenedUrl(), "") << "blank: nothing opens";

  // The menu is loaded again after the override, so this doesn't tell whether a menu already open
  // would notice a new address.
  settings::ServiceSettings::Of(dev).Override("links", {{"privacyPolicy", "https://example.org/privacy"}});
  OpenMenu();
  Click("SettingsButton");
  party.StepFrame();
  Click("PrivacyButton");
  EXPECT_EQ(dev.app().lastOpenedUrl(), "https://example.org/privacy");
}

TEST_F(SettingsTest, TheControllerLeavesWithItsSceneAndTheLevelsStay) {
  OpenMenu();
  Click("SettingsButton");
  party.StepFrame();
  Click("MusicToggle");
  // This scene builds nothing, so a SettingsManager found after the load could only be a leftover.
  dev.scenes().Register("Empty", [](engine::Device&) {});
  dev.scenes().LoadSceneNow("Empty");
  party.StepFrame();
  // Code that can run outside the menu has to expect null here. The level survives because it is
  // held by the device's mixer, not by the controller.
  EXPECT_EQ(SettingsManager::Instance(), nullptr);
  EXPECT_EQ(Level("MusicVolume"), -80);
}

class AudioServiceTest : public ::testing::Test, public MenuPhone {
 protected:
  // The phone base is complete before this body runs, so the device is usable and the main menu is
  // already registered for the test that opens it later.
  AudioServiceTest() {
    scenes::RegisterStartScene(dev);
    dev.scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
  }
};

TEST_F(AudioServiceTest, EachTypePlaysOnItsOwnSourceAndOneShotsOverlap) {
  AudioManager* audio = AudioManager::Instance();
  ASSERT_NE(audio, nullptr);
  audio::AudioClip* click = scenes::UiSounds::Of(dev).click();
  audio->PlayAudioClip(click, AudioManager::AudioType::UI, 1);
  audio->PlayAudioClip(click, AudioManager::AudioType::UI, 0.5f);
  audio->PlayAudioClip(click, AudioManager::AudioType::SFX, 1);
  // The second click doesn't cut off the first: with no frame stepped in between, both are still
  // sounding, each at its own volume.
  EXPECT_EQ(audio->m_UISource->activeOneShotCount(), 2);
  EXPECT_EQ(audio->m_SFXSource->activeOneShotCount(), 1);
  EXPECT_EQ(audio->m_MusicSource->activeOneShotCount(), 0);
  // A number that matches no type gives null, so callers that cast must check the result.
  EXPECT_EQ(audio->GetAudioSource(static_cast<AudioManager::AudioType>(7)), nullptr);
  // Each source plays into its own group of the mixer, so the settings reach it.
  EXPECT_EQ(audio->m_UISource->outputAudioMixerGroup()->name(), "UI");
  EXPECT_EQ(audio->m_MusicSource->outputAudioMixerGroup()->name(), "Music");

  audio->StopAudioMixer();
  EXPECT_EQ(Level("MasterVol"), -80);
  audio->ResumeAudioMixer();
  EXPECT_EQ(Level("MasterVol"), 0);
}

TEST_F(AudioServiceTest, ANewerServiceReplacesTheOlderOneAndBothOutliveSceneLoads) {
  AudioManager* older = AudioManager::Instance();
  engine::GameObject* object = dev.CreateObject("LaterAudio");
  auto* newer = object->AddComponent<AudioManager>();
  // The older service is gone after this frame, so its pointer must not be dereferenced any more.
  party.StepFrame();
  EXPECT_EQ(AudioManager::Instance(), newer);
  // The search by name works because the newer service sits on an object called LaterAudio.
  EXPECT_EQ(dev.FindObjectByName("AudioManager"), nullptr) << "the older one's object is gone";
  (void)older;
  OpenMenu();
  EXPECT_EQ(AudioManager::Instance(), newer) << "kept across the load";
}

TEST_F(AudioServiceTest, TheMusicFadesOnTheGameClock) {
  AudioManager* audio = AudioManager::Instance();
  // Fades to 0 over one second. After 30 frames half a second has passed, and a straight fade from
  // 1 would stand at 0.5; the bounds of 0.3 and 0.7 leave room for a frame more or less.
  audio->SetMusicVolume(0, 1);
  party.StepFrames(30);
  const float half = audio->m_MusicSource->volume();
  EXPECT_GT(half, 0.3f);
  EXPECT_LT(half, 0.7f);
  // Seventy frames make about 1.17 seconds, past the end of the fade, so the volume must be
  // exactly 0 and not merely close to it.
  party.StepFrames(40);
  EXPECT_EQ(audio->m_MusicSource->volume(), 0);
}

}  // namespace
}  // namespace hummbox::services::test
