// Analytics at launch and the game's six events: CloudMessaging's dependency check and the log
// line of each outcome, the events as the sink wrote them, and a failing sink.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/analytics/Analytics.h"
#include "platform/engine/Party.h"
#include "services/AnalyticsManager.h"
#include "services/CloudMessaging.h"

namespace hummbox::services::test {
namespace {

using analytics::Analytics;
using analytics::DependencyStatus;
using Outcome = analytics::Analytics::CheckOutcome;
using engine::LogLevel;

// Drives the launch check and the event calls on a simulated device, then reads back what reached
// the device's log and its analytics sink. AnalyticsManager's calls take no device, so the
// DeviceScope held by the fixture is what directs them to the phone whose sink the tests read. The
// dependency check needs frames to start and to answer, so those tests step the party, while the
// event tests step none. Member order matters: the device comes from the party and the scope is
// built on the device.
class AnalyticsStartTest : public ::testing::Test {
 protected:
  Analytics& sink() { return Analytics::Of(dev); }
  // The lines logged at `level`, in order.
  std::vector<std::string> Lines(LogLevel level) { return dev.log().Lines(level); }

  engine::Party party{0.1};
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
};

TEST_F(AnalyticsStartTest, TheCheckRunsOnTheFirstFrameAndLogsItsOutcome) {
  struct Case {
    const char* name;
    Outcome outcome;
    DependencyStatus status;
    bool ready;
    LogLevel level;
    std::string line;
  };
  // The outcome decides before the status does: the cancelled and faulted rows carry Available and
  // still end not ready. For an answered check the status name is appended to the unresolved line,
  // so each unavailable status gives a different text.
  const Case cases[] = {
      {"available", Outcome::Answer, DependencyStatus::Available, true, LogLevel::Info,
       CloudMessaging::kInitializedLine},
      {"missing", Outcome::Answer, DependencyStatus::UnavailableMissing, false, LogLevel::Error,
       std::string(CloudMessaging::kUnresolvedLine) + "UnavailableMissing"},
      {"other", Outcome::Answer, DependencyStatus::UnavailableOther, false, LogLevel::Error,
       std::string(CloudMessaging::kUnresolvedLine) + "UnavailableOther"},
      {"cancelled", Outcome::Cancel, DependencyStatus::Available, false, LogLevel::Warning,
       CloudMessaging::kCancelledLine},
      {"faulted", Outcome::Fault, DependencyStatus::Available, false, LogLevel::Error,
       "InvalidOperationException: The dependency check failed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row gets a device of its own, so its log and sink start empty and the count of one
    // entry below isn't disturbed by earlier rows.
    engine::Device& d = party.AddDevice(c.name);
    engine::DeviceScope on(d);
    // The outcome has to be scripted before the first frame, because that frame starts the check.
    Analytics::Of(d).ScriptCheck(c.outcome, c.status);
    auto* messaging = d.CreateObject("CloudMessaging")->AddComponent<CloudMessaging>();
    // This holds for the available row too: readiness comes from the answer, not from creating the
    // component.
    EXPECT_FALSE(messaging->IsReady());
    party.StepFrame();  // first frame: the check starts
    EXPECT_TRUE(d.log().Entries().empty());
    party.StepFrames(3);
    EXPECT_EQ(messaging->IsReady(), c.ready);
    EXPECT_EQ(d.log().Lines(c.level), std::vector<std::string>{c.line});
    // The line above looks at one level only; the total also rules out a second line at another
    // level.
    EXPECT_EQ(d.log().Entries().size(), 1u);
    // The sink's default instance exists only after an Available answer, so in the other four rows
    // it must be null.
    EXPECT_EQ(Analytics::Of(d).DefaultInstance() != nullptr, c.ready);
    // It never runs again and gates nothing.
    party.StepFrames(5);
    EXPECT_EQ(d.log().Entries().size(), 1u);
  }
}

TEST_F(AnalyticsStartTest, AComponentGoneBeforeTheAnswerLogsNothing) {
  auto* messaging = dev.CreateObject("CloudMessaging")->AddComponent<CloudMessaging>();
  party.StepFrame();
  // Destroyed between the start of the check and its answer, so the answer finds no component. The
  // pointer is dead from here on.
  dev.DestroyImmediate(&messaging->gameObject());
  party.StepFrames(3);
  EXPECT_TRUE(dev.log().Entries().empty());
}

TEST_F(AnalyticsStartTest, TheSixEventsCarryTheirPlacementAsTheOnlyParameter) {
  AnalyticsManager::LogInterstitialAdShown("game_scene");
  AnalyticsManager::LogInterstitialAdShown("main_menu_scene");
  AnalyticsManager::LogRewardedAdShown("main_menu_scene");
  AnalyticsManager::LogQuickPlayButtonClicked();
  AnalyticsManager::LogCreatePrivateRoom();
  AnalyticsManager::LogJoinPrivateRoom();
  AnalyticsManager::LogExitSession("game_scene");
  AnalyticsManager::LogExitSession(" odd \"text\" ");  // passed through as given

  struct Expected {
    const char* name;
    const char* placement;  // none: no parameter
  };
  const Expected expected[] = {
      {"interstitial_ad_show", "game_scene"},  {"interstitial_ad_show", "main_menu_scene"},
      {"rewarded_ad_show", "main_menu_scene"}, {"quick_play", nullptr},
      {"create_private_room", nullptr},        {"join_private_room", nullptr},
      {"exit_session", "game_scene"},          {"exit_session", " odd \"text\" "},
  };
  std::vector<analytics::Event> events = sink().ReadEvents();
  // This must stop the test on a mismatch, since the loop uses the index of the events to read the
  // expected array and a ninth event would run past its end.
  ASSERT_EQ(events.size(), std::size(expected));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].name, expected[i].name);
    if (expected[i].placement) {
      // Exactly one parameter is required, so an extra one beside the placement fails even when
      // the placement is right.
      ASSERT_EQ(events[i].params.size(), 1u);
      EXPECT_EQ(events[i].params["placement"], expected[i].placement);
    } else {
      EXPECT_TRUE(events[i].params.empty());
    }
  }
}

TEST_F(AnalyticsStartTest, AFailingSinkThrowsToTheCallerAndWritesNothing) {
  sink().SetFailing(true);
  EXPECT_THROW(AnalyticsManager::LogRewardedAdShown("main_menu_scene"), analytics::AnalyticsException);
  EXPECT_THROW(AnalyticsManager::LogQuickPlayButtonClicked(), analytics::AnalyticsException);
  // Reading after the sink has recovered shows that the two refused events were dropped, not held
  // back for a later write.
  sink().SetFailing(false);
  EXPECT_TRUE(sink().ReadEvents().empty());
  // Events before the start-up check has answered are written all the same.
  AnalyticsManager::LogJoinPrivateRoom();
  // One event, not three: a working call doesn't bring the two failed ones along.
  EXPECT_EQ(sink().ReadEvents().size(), 1u);
}

}  // namespace
}  // namespace hummbox::services::test
