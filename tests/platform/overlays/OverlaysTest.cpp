/*
 * Drives the on-screen overlays as a player would, by pressing named buttons and reading captions,
 * then checks what the service behind each one reports. Ad, permission and review tests each
 * install a view, trigger its service and step a frame so that the view can appear. The figure
 * stage is checked through the mesh it builds. All but the pure countdown test share a fixture
 * with one device and a 540 by 960 screen.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/anim/Camera.h"
#include "platform/anim/CharacterFigure.h"
#include "platform/engine/Party.h"
#include "platform/overlays/FigureStage.h"
#include "platform/overlays/HouseAdView.h"
#include "platform/overlays/PermissionDialogView.h"
#include "platform/overlays/ReviewDialogView.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UiDriver.h"

using namespace hummbox;

namespace {

class OverlaysTest : public ::testing::Test {
 protected:
  OverlaysTest() {
    ui::ScreenConfig sc;
    sc.width = 540;
    sc.height = 960;
    dev.AddService<ui::Screen>(dev, sc);
    // Loading takes no simulated time and the countdown lasts 3 seconds; the ad test's steps are
    // worked out from these numbers.
    settings::ServiceSettings::Of(dev).Override(
        "ads", {{"interstitialUnitId", "int"}, {"rewardedUnitId", "rew"}, {"loadSeconds", 0}, {"countdownSeconds", 3}});
  }
  engine::Party party;
  // Member order matters: the device needs the party, and the scope and driver need the device.
  // The constructor body runs after all four, so the services it adds find a current device.
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  ui::UiDriver driver{dev};
};

TEST_F(OverlaysTest, HouseAdShowsItsCountdownAndClosesFromItsButton) {
  auto& sdk = ads::AdsSdk::Of(dev);
  overlays::HouseAdView::Install(dev);
  std::vector<std::string> events;
  sdk.interstitial().Hidden.Subscribe([&](const std::string&, const ads::AdInfo&) { events.push_back("Hidden"); });
  sdk.Initialize();
  party.StepFrame();
  sdk.interstitial().Load("int");
  party.StepFrames(2);
  sdk.interstitial().Show("int");
  // Half a second in, 2.5 seconds remain, and the text rounds up to 3.
  party.StepSeconds(0.5);
  EXPECT_TRUE(driver.IsVisible("Overlay"));
  EXPECT_EQ(driver.Text("Countdown"), "Close in 3");
  EXPECT_FALSE(driver.IsVisible("CloseButton"));
  EXPECT_EQ(driver.Click("Card"), ui::ClickResult::Clicked);
  // Makes 3.5 seconds in total, past the countdown of 3, so the text goes blank.
  party.StepSeconds(3);
  EXPECT_EQ(driver.Text("Countdown"), "");
  // A button that closes its own overlay reads as not interactable once the click is through,
  // so these tests judge the click by what it did.
  driver.Click("CloseButton");
  party.StepFrame();
  EXPECT_FALSE(driver.IsVisible("Overlay"));
  EXPECT_EQ(events, (std::vector<std::string>{"Hidden"}));
}

// CountdownText depends only on the ad and the time passed to it, so no device or screen is
// needed.
TEST(HouseAdCountdown, TextsPerFormatAndMoment) {
  // All cases end at 5. At 4.01, 0.99 seconds remain and show as 1; at 2.5 the remaining 2.5 show
  // as 3; exactly 5 already counts as over.
  ads::HouseAd ad;
  ad.countdownEnds = 5;
  struct Case {
    ads::AdFormat format;
    double now;
    bool over;
    const char* text;
  } cases[] = {
      {ads::AdFormat::Interstitial, 0, false, "Close in 5"},
      {ads::AdFormat::Interstitial, 4.01, false, "Close in 1"},
      {ads::AdFormat::Interstitial, 5, true, ""},
      {ads::AdFormat::Rewarded, 2.5, false, "Reward in 3"},
      {ads::AdFormat::Rewarded, 6, true, "Reward earned"},
  };
  for (const auto& c : cases) {
    ad.format = c.format;
    // An interstitial may be closed only once its countdown is over, a rewarded ad at any time.
    // Only the rewarded one that ran out has earned its reward.
    ad.closeAllowed = c.over || c.format == ads::AdFormat::Rewarded;
    ad.rewardEarned = c.over && c.format == ads::AdFormat::Rewarded;
    EXPECT_EQ(overlays::HouseAdView::CountdownText(ad, c.now), c.text);
  }
}

TEST_F(OverlaysTest, PermissionDialogButtonsAnswerTheRequest) {
  overlays::PermissionDialogView::Install(dev);
  auto& perms = permission::Permissions::Of(dev);
  std::string answer;
  perms.Request(permission::kRecordAudio, {.granted = [&](const std::string& n) { answer = "granted " + n; },
                                           .denied = [&](const std::string& n) { answer = "denied " + n; }});
  party.StepFrame();
  EXPECT_TRUE(driver.IsVisible("PermissionDialog/Backdrop"));
  EXPECT_EQ(driver.Text("PermissionDialog/Backdrop/Dialog/Title"), "Allow Hummbox to record audio?");
  // The answer arrives within the click itself: no frame is stepped before the checks. Showing the
  // dialog, by contrast, takes a frame.
  driver.Click("DenyButton");
  EXPECT_EQ(answer, std::string("denied ") + permission::kRecordAudio);
  EXPECT_FALSE(driver.IsVisible("PermissionDialog/Backdrop"));

  // The same permission after one refusal. A second refusal would be final, and the button's
  // caption now has to say so. The handlers are left empty, so the result is read from the status.
  perms.Request(permission::kRecordAudio, {});
  party.StepFrame();
  EXPECT_EQ(driver.Text("PermissionDialog/Backdrop/Dialog/DenyButton/Caption"), "Don't allow, don't ask again");
  driver.Click("AllowButton");
  EXPECT_TRUE(perms.IsGranted(permission::kRecordAudio));
}

TEST_F(OverlaysTest, ReviewStarsCloseTheFlowWithTheirRating) {
  overlays::ReviewDialogView::Install(dev);
  auto& s = store::Store::Of(dev);
  auto launch = s.LaunchReviewFlow(store::ReviewInfo{1});
  party.StepFrame();
  EXPECT_TRUE(driver.IsVisible("ReviewDialog/Backdrop"));
  // The star's number is the rating. One press completes the pending flow, stores the 4 and hides
  // the dialog, with no frame in between.
  driver.Click("Star4");
  EXPECT_TRUE(launch.IsSuccessful());
  EXPECT_EQ(s.lastRating(), 4);
  EXPECT_FALSE(driver.IsVisible("ReviewDialog/Backdrop"));
}

TEST_F(OverlaysTest, StageDrawsEachFigureThroughTheMainCamera) {
  auto* stage = overlays::FigureStage::Install(dev);
  party.StepFrame();
  EXPECT_EQ(stage->mesh().vertices.size(), 0u);  // no camera: nothing to draw
  dev.CreateObject("Main Camera")->AddComponent<anim::Camera>();
  auto controller = std::make_shared<anim::AnimatorController>();
  dev.Instantiate(anim::MakeCharacterPrefab("A", {}, controller));
  party.StepFrame();
  std::size_t one = stage->mesh().triangleCount();
  // Placed 2 units to the side, with the same controller as the first, so both figures add the
  // same number of triangles.
  dev.Instantiate(anim::MakeCharacterPrefab("B", {}, controller), nullptr, {2, 0, 0});
  party.StepFrame();
  EXPECT_GT(one, 2u);                                       // background and a figure
  // With f triangles per figure, one figure gives 2 + f and two give 2 + 2f. If f were 100, that
  // is 102 and then 202, which equals 2 * 102 - 2.
  EXPECT_EQ(stage->mesh().triangleCount(), 2 * one - 2);    // the background quad is drawn once
  // The centre of the 540 by 960 screen, where a pointer would hit the stage if it took input.
  EXPECT_EQ(driver.screen().Raycast({270, 480}), nullptr);  // the world never takes the pointer
}

}  // namespace
