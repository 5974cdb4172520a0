// The start screen on one phone: the chain's texts in turn and the menu after them, each way it
// fails, and a screen that goes while the chain runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "multiplayer/SessionManager.h"
#include "platform/sessions/SignInFailure.h"
#include "platform/ui/UiDriver.h"
#include "scenes/MainMenuScene.h"
#include "scenes/StartScene.h"
#include "scenes/StartScreen.h"
#include "shell/MainMenuManager.h"
#include "tests/support/OnlinePhone.h"

namespace hummbox::shell::test {
namespace {

using hummbox::testing::OnlinePhone;

struct StartPhone {
  StartPhone() {
    phone.On([&] {
      scenes::RegisterStartScene(phone.dev());
      scenes::RegisterMainMenuScene(phone.dev());
      phone.dev().scenes().Register("Elsewhere", [](engine::Device&) {});
    });
  }
  std::string Status() { return ui::UiDriver(phone.dev()).Text("StartSceneStatusText"); }
  std::string Scene() { return phone.dev().scenes().ActiveSceneName(); }
  // Frames until `done`, noting each new text of the status line.
  bool Watch(const std::function<bool()>& done, double seconds = 5) {
    return phone.Run(
        [&] {
          if (texts.empty() || texts.back() != Status()) texts.push_back(Status());
          return done();
        },
        seconds);
  }

  OnlinePhone phone;
  std::vector<std::string> texts;
};

TEST(StartScreen, ShowsEachStepOfTheChainThenLoadsTheMainMenu) {
  StartPhone t;
  auto& phone = t.phone;
  auto& texts = t.texts;
  auto Watch = [&](auto done) { return t.Watch(done); };
  auto Scene = [&] { return t.Scene(); };
  phone.On([&] { phone.dev().scenes().LoadSceneNow(std::string(scenes::kStartSceneName)); });
  // A step can begin and end within one frame (an updater with nothing to fetch): note what the
  // screen shows at each step as well as once a frame. The screen subscribed first, so it has
  // taken the text when this runs.
  phone.On([&] {
    multiplayer::SessionManager::Instance()->InitializationStatusChanged.Subscribe(
        [&](const std::string&, bool) { texts.push_back(t.Status()); });
  });
  ASSERT_TRUE(Watch([&] { return Scene() == "MainMenu"; })) << ::testing::PrintToString(texts) << Scene();
  EXPECT_NE(phone.On([] { return MainMenuManager::Instance(); }), nullptr);
  // The chain's own steps, in order, then the screen's last word before the menu replaced it.
  const std::vector<std::string> steps = {"Authenticating...", "Signed in. Loading player data...",
                                          "Synchronizing player name...", "Checking sound library...",
                                          "Loading main menu..."};
  std::size_t next = 0;
  for (const std::string& t : texts)
    if (next < steps.size() && t == steps[next]) ++next;
  EXPECT_EQ(next, steps.size()) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts.back(), "") << "the menu has no status line";
}

TEST(StartScreen, FailureTable) {
  struct Case {
    const char* why;
    std::function<void(StartPhone&)> arrange;
    std::string shown;
  } cases[] = {
      {"the chain fails at sign-in",
       [](StartPhone& t) {
         t.phone.signInHooks().FailNext("SignIn", 1);
         t.phone.dev().scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
       },
       std::string("Startup failed: ") + sessions::kUnreachableMessage},
      {"no room controller", [](StartPhone&) { scenes::BuildStartScreen(engine::Device::Current()); },
       "Startup failed: Add an active SessionManager to the startup scene."},
      {"the menu is not in the build",
       [](StartPhone& t) {
         t.phone.dev().scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
         t.phone.dev().FindObjectOfType<StartSceneManager>()->m_MainMenuScene = "Nowhere";
       },
       "Startup failed: Scene 'Nowhere' is missing from the build scene list."},
      {"the menu's name is blank",
       [](StartPhone& t) {
         t.phone.dev().scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
         t.phone.dev().FindObjectOfType<StartSceneManager>()->m_MainMenuScene = "  ";
       },
       "Startup failed: Scene '  ' is missing from the build scene list."},
      {"the room controller goes as its chain succeeds",
       [](StartPhone& t) {
         t.phone.dev().scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
         auto* session = multiplayer::SessionManager::Instance();
         session->InitializationStatusChanged.Subscribe([session](const std::string&, bool inProgress) {
           if (!inProgress) engine::Device::Current().Destroy(&session->gameObject());  // at the frame's end
         });
       },
       "Startup failed: Initialization did not complete."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    StartPhone t;
    t.phone.On([&] { c.arrange(t); });
    ASSERT_TRUE(t.Watch([&] { return t.Status().starts_with("Startup failed: "); }));
    t.phone.Frames(30);
    EXPECT_EQ(t.Status(), c.shown);
    EXPECT_NE(t.Scene(), "MainMenu") << "a failed start stays on its screen";
  }
}

TEST(StartScreen, AScreenGoneWhileTheChainRunsShowsAndLoadsNothingMore) {
  StartPhone t;
  auto& phone = t.phone;
  auto Scene = [&] { return t.Scene(); };
  phone.signInHooks().HoldNext("SignIn");
  phone.On([&] { phone.dev().scenes().LoadSceneNow(std::string(scenes::kStartSceneName)); });
  phone.Frames(3);
  phone.On([&] { phone.dev().scenes().LoadSceneNow("Elsewhere"); });
  phone.signInHooks().ReleaseHeld();
  ASSERT_TRUE(
      phone.Run([&] { return phone.On([] { return multiplayer::SessionManager::Instance()->IsInitialized(); }); }));
  phone.Frames(10);
  EXPECT_EQ(Scene(), "Elsewhere");
}

}  // namespace
}  // namespace hummbox::shell::test
