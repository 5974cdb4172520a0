// The main menu's room buttons clicked through the real pointer path on a local party over the
// in-process backend: quick play from two devices meets in one room, a private room made with
// a typed capacity is joined by its code typed in lower case, and a first press without
// microphone access goes through the pop-up and the system dialog into the room; on a touch screen
// the panel rises above the on-screen keyboard while its code field is typed in.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/Text.h"
#include "platform/overlays/PermissionDialogView.h"
#include "platform/permission/Permissions.h"
#include "platform/ui/InputField.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"
#include "scenes/LocalParty.h"

namespace hummbox::scenes {
namespace {

class RoomButtons : public ::testing::Test {
 protected:
  RoomButtons()
      : party({.players = 2, .setUpDevice = [](engine::Device& d, std::size_t) {
                 d.AddService<ui::Screen>(d, ui::ScreenConfig{});
                 engine::DeviceScope scope(d);
                 overlays::PermissionDialogView::Install(d);
               }}) {}
  void SetUp() override {
    ASSERT_TRUE(party.WaitInitialized());
    for (int i = 0; i < 3; ++i) party.StepFrame();
    // A new player's first day brings the daily reward reminder over the menu: put it away.
    for (std::size_t i = 0; i < party.size(); ++i)
      if (Visible(i, "DailyRewardPopup")) Click(i, "DailyRewardPopupCloseButton");
  }

  void Grant(std::size_t i) {
    permission::Permissions::Of(party.dev(i)).SetStatus(permission::kRecordAudio, permission::Status::Granted);
  }
  void Click(std::size_t i, const char* name) {
    // A press the player makes: the button must take it, even one that locks or hides itself.
    ui::ClickResult r = party.On(i, [&] { return ui::UiDriver(party.dev(i)).Click(name); });
    ASSERT_EQ(r, ui::ClickResult::Clicked) << name << " on device " << i << ": " << ui::ToString(r);
    party.StepFrame();
  }
  bool Visible(std::size_t i, const char* name) {
    return party.On(i, [&] { return ui::UiDriver(party.dev(i)).IsVisible(name); });
  }
  void Type(std::size_t i, const char* field, const std::string& text) {
    party.On(i, [&] {
      ui::UiDriver driver(party.dev(i));
      driver.Find(field)->GetComponent<ui::InputField>()->SetText("");
      ASSERT_TRUE(driver.Type(field, text));
    });
  }
  // Until device i stands in "Game" in a room, in real time.
  bool InRoom(std::size_t i) {
    return party.WaitReal(
        [&] {
          return party.session(i).IsInSession() && !party.session(i).IsSessionBusy() &&
                 party.dev(i).scenes().ActiveSceneName() == "Game";
        },
        30);
  }

  LocalParty party;
};

TEST_F(RoomButtons, QuickPlayFromTwoDevicesMeetsInOneRoom) {
  Grant(0);
  Grant(1);
  Click(0, "QuickPlayButton");
  ASSERT_TRUE(InRoom(0)) << party.session(0).LastJoinError().value_or("");
  EXPECT_TRUE(party.session(0).IsHost());
  Click(1, "QuickPlayButton");
  ASSERT_TRUE(InRoom(1)) << party.session(1).LastJoinError().value_or("");
  EXPECT_FALSE(party.session(1).IsHost());
  EXPECT_EQ(party.session(1).SessionCode(), party.session(0).SessionCode());
}

TEST_F(RoomButtons, APrivateRoomWithATypedCapacityIsJoinedByItsCodeInLowerCase) {
  Grant(1);
  Type(0, "MaxPlayersInput", "3");
  Click(0, "CreateSessionButton");
  // No access yet: the pop-up asks, then the system dialog; the grant lets the press go on.
  ASSERT_TRUE(Visible(0, "MicrophonePermissionPopup"));
  EXPECT_FALSE(party.On(0, [&] { return ui::UiDriver(party.dev(0)).IsInteractable("QuickPlayButton"); }));
  Click(0, "EnableMicrophoneButton");
  ASSERT_TRUE(Visible(0, "AllowButton"));
  Click(0, "AllowButton");
  ASSERT_TRUE(InRoom(0)) << party.session(0).LastJoinError().value_or("");
  EXPECT_EQ(party.session(0).MaxPlayers(), 3);
  std::string code = party.session(0).SessionCode();
  ASSERT_FALSE(code.empty());

  Type(1, "SessionCodeInput", "  " + engine::text::ToLowerAscii(code) + " ");
  Click(1, "JoinSessionButton");
  ASSERT_TRUE(InRoom(1)) << party.session(1).LastJoinError().value_or("");
  EXPECT_EQ(party.session(1).SessionCode(), code);
  EXPECT_TRUE(party.Run([&] { return party.player(0, party.id(1)) != nullptr; }, 5));
}

TEST(RoomPanelKeyboard, TheCodeFieldStaysAboveATallOnScreenKeyboardWhileItIsTypedIn) {
  // A keyboard three quarters of the screen high would cover the fields where the panel rests.
  LocalParty party({.players = 1, .setUpDevice = [](engine::Device& d, std::size_t) {
                      ui::ScreenConfig config;
                      config.touchKeyboardHeight = 0.75f * static_cast<float>(config.height);
                      d.AddService<ui::Screen>(d, config);
                    }});
  ASSERT_TRUE(party.WaitInitialized());
  engine::Device& d = party.dev(0);
  ui::UiDriver driver(d);
  auto fieldRect = [&] {
    return party.On(0, [&] {
      driver.screen().UpdateLayout();
      return ui::RectTransform::Of(*driver.Find("SessionCodeInput")).ScreenRect();
    });
  };
  for (int i = 0; i < 3; ++i) party.StepFrame();
  if (party.On(0, [&] { return driver.IsVisible("DailyRewardPopup"); }))
    party.On(0, [&] { driver.Click("DailyRewardPopupCloseButton"); });
  for (int i = 0; i < 30; ++i) party.StepFrame();
  const ui::Rect resting = fieldRect();
  const float keyboardTop = 0.75f * static_cast<float>(driver.screen().config().height);
  ASSERT_LT(resting.yMin(), keyboardTop) << "the keyboard would cover the field at rest";

  ASSERT_TRUE(party.On(0, [&] { return driver.Type("SessionCodeInput", "K3X9", false); }));
  for (int i = 0; i < 90; ++i) party.StepFrame();
  EXPECT_TRUE(party.On(0, [&] { return driver.screen().keyboardVisible(); }));
  EXPECT_GE(fieldRect().yMin(), keyboardTop) << "the field is clear of the keyboard";

  party.On(0, [&] { driver.screen().KeyDown(ui::Key::Return); });
  for (int i = 0; i < 90; ++i) party.StepFrame();
  EXPECT_NEAR(fieldRect().yMin(), resting.yMin(), 1.0f) << "back at rest once the keyboard is down";
}

}  // namespace
}  // namespace hummbox::scenes
