// The main menu's panels, clicked through the real pointer path: overlays that stack, close
// buttons back to the main panel, the two openers other screens call (closing the skin view), and a
// second controller.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Party.h"
#include "platform/ui/UiDriver.h"
#include "scenes/MainMenuScene.h"
#include "shell/MainMenuManager.h"
#include "shell/SkinSelectionUI.h"

namespace hummbox::shell::test {
namespace {

const std::vector<std::string> kPanels = {"MainMenuPanel",     "BuyTicketsPanel", "StorePanel",
                                          "DailyRewardsPanel", "SkinsPanel",      "SettingsPanel"};

class MainMenuTest : public ::testing::Test {
 protected:
  MainMenuTest() {
    scenes::RegisterMainMenuScene(dev);
    dev.scenes().LoadSceneNow("MainMenu");
    party.StepFrames(2);
  }
  // The panels shown, in kPanels order.
  std::vector<std::string> Shown() {
    std::vector<std::string> shown;
    for (const std::string& p : kPanels)
      if (driver.IsVisible(p)) shown.push_back(p);
    return shown;
  }
  // A press the player makes: the button must take it, even one that hides itself.
  void Click(const char* name) {
    ui::ClickResult r = driver.Click(name);
    ASSERT_EQ(r, ui::ClickResult::Clicked) << name << ": " << ui::ToString(r);
    party.StepFrame();
  }
  MainMenuManager& menu() { return *MainMenuManager::Instance(); }

  engine::Party party{1.0 / 60};
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  ui::UiDriver driver{dev};
};

TEST_F(MainMenuTest, OpensWithTheMainPanelAloneAndSetsTheFrameRateAndSleep) {
  EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenuPanel"});
  EXPECT_EQ(dev.app().targetFrameRate(), 120);
  EXPECT_EQ(dev.app().sleepTimeout(), engine::Application::kNeverSleep);
}

TEST_F(MainMenuTest, EachButtonOpensItsPanelOverTheMenuAndItsCloseButtonReturnsToTheMainPanel) {
  struct Case {
    const char *open, *close, *panel;
  } cases[] = {
      {"BuyTicketsButton", "BuyTicketsPanelCloseButton", "BuyTicketsPanel"},
      {"StoreButton", "StorePanelCloseButton", "StorePanel"},
      {"DailyRewardsButton", "DailyRewardsPanelCloseButton", "DailyRewardsPanel"},
      {"SkinsButton", "SkinsPanelCloseButton", "SkinsPanel"},
      {"SettingsButton", "SettingsPanelCloseButton", "SettingsPanel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.panel);
    Click(c.open);
    // Opening hides nothing, except that the skins panel is opened alone.
    if (std::string(c.panel) == "SkinsPanel")
      EXPECT_EQ(Shown(), std::vector<std::string>{c.panel});
    else
      EXPECT_EQ(Shown(), (std::vector<std::string>{"MainMenuPanel", c.panel}));
    Click(c.close);
    EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenuPanel"});
  }
}

TEST_F(MainMenuTest, PanelsStackAndTheOpenersOfOtherScreensFollowTheirRules) {
  Click("BuyTicketsButton");
  // The tickets panel covers the store button, so the store opens over it as another screen would.
  MainMenuManager::ShowPanel(menu().m_StorePanel.Get());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"MainMenuPanel", "BuyTicketsPanel", "StorePanel"}));
  // Already shown: nothing changes, the other panels stay.
  menu().ShowStorePanel();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"MainMenuPanel", "BuyTicketsPanel", "StorePanel"}));
  // The tickets panel is shown again alone, even though it was shown.
  menu().ShowTicketsPanel();
  EXPECT_EQ(Shown(), std::vector<std::string>{"BuyTicketsPanel"});
  menu().ShowStorePanel();
  EXPECT_EQ(Shown(), std::vector<std::string>{"StorePanel"});
  menu().ShowMainMenu();
  EXPECT_EQ(Shown(), std::vector<std::string>{"MainMenuPanel"});

  // Another screen's opener over the skins panel also closes the skin view behind it.
  Click("SkinsButton");
  ASSERT_TRUE(SkinSelectionUI::Instance()->IsOpen());
  menu().ShowTicketsPanel();
  EXPECT_EQ(Shown(), std::vector<std::string>{"BuyTicketsPanel"});
  EXPECT_FALSE(SkinSelectionUI::Instance()->IsOpen());
}

TEST_F(MainMenuTest, ASecondControllerRemovesItselfAfterSettingTheFrameRateAgain) {
  MainMenuManager* first = &menu();
  dev.app().SetTargetFrameRate(30);
  engine::GameObject* copy = dev.CreateObject("SecondMenu");
  copy->AddComponent<MainMenuManager>();
  party.StepFrame();
  EXPECT_EQ(dev.app().targetFrameRate(), 120);
  EXPECT_EQ(MainMenuManager::Instance(), first);
  EXPECT_EQ(dev.FindObjectByName("SecondMenu"), nullptr);
  // A later load of the menu registers its own controller: the old one is gone with its scene.
  engine::Handle<MainMenuManager> earlier = first;
  dev.scenes().LoadSceneNow("MainMenu");
  EXPECT_TRUE(earlier.IsGone());
  EXPECT_NE(MainMenuManager::Instance(), nullptr);
}

}  // namespace
}  // namespace hummbox::shell::test
