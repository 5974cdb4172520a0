/*
 * Drives one device's event sink inside a simulated party and checks what reaches its file and
 * what comes back. Events go in through LogEvent, land as lines in the sink's file and return
 * through ReadEvents, so most checks compare the two ends. The remaining tests switch on failures,
 * shrink the file cap, plant damaged files and script the dependency check, whose answer needs a
 * party frame to arrive.
 */
#include <gtest/gtest.h>

#include "platform/analytics/Analytics.h"
#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"

using namespace hummbox;
using analytics::Analytics;
using analytics::DependencyStatus;

namespace {

// Members initialise in declaration order and each needs the one before: the device comes from the
// party, the scope and sink from the device. Destruction runs backwards, so the scope ends before
// the party goes.
class AnalyticsTest : public ::testing::Test {
 protected:
  engine::Party party;
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  Analytics& sink = Analytics::Of(dev);
};

TEST_F(AnalyticsTest, EventsAreAppendedAsJsonLinesWithZeroOrOneParameter) {
  sink.LogEvent("quick_play");
  party.StepFrame();
  sink.LogEvent("exit_session", "placement", "game_scene");
  // The value holds a quote, a newline and a byte that is not valid UTF-8.
  sink.LogEvent("interstitial_ad_show", "placement", "main\"menu\n\xff");  // passed through, safely encoded
  auto events = sink.ReadEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "quick_play");
  EXPECT_TRUE(events[0].params.empty());
  EXPECT_EQ(events[1].params, (nlohmann::ordered_json{{"placement", "game_scene"}}));
  EXPECT_EQ(events[2].params.size(), 1u);
  // Ten bytes cover everything before the bad byte: 4 for main, 1 for the quote, 4 for menu, 1 for
  // the newline. What that byte turns into is left open.
  EXPECT_EQ(events[2].params["placement"].get<std::string>().substr(0, 10), "main\"menu\n");
  EXPECT_EQ(events[0].timeMillis, 1'798'761'600'000);          // the party's wall clock, in milliseconds
  // 1000 / 60 is 16.67 ms, and the fraction is dropped.
  EXPECT_EQ(events[1].timeMillis - events[0].timeMillis, 16);  // one 1/60 s frame later
  auto text = engine::ReadWholeFile(sink.file());
  // A raw newline from the third event's parameter would make this 4, so the count shows that it
  // was escaped.
  EXPECT_EQ(std::count(text->begin(), text->end(), '\n'), 3);
}

TEST_F(AnalyticsTest, FailureSwitchThrowsToTheCallerAndWritesNothing) {
  sink.SetFailing(true);
  EXPECT_THROW(sink.LogEvent("quick_play"), analytics::AnalyticsException);
  // EXPECT_THROW also accepts derived types, so callers may catch the engine's base exception.
  EXPECT_THROW(sink.LogEvent("rewarded_ad_show", "placement", "main_menu_scene"), engine::Exception);
  sink.SetFailing(false);
  sink.LogEvent("join_private_room");
  ASSERT_EQ(sink.ReadEvents().size(), 1u);
}

// The sink never holds more than two capped files, and reading back never reads more than that.
TEST_F(AnalyticsTest, TheFileIsCappedAndReadWithinTheCap) {
  sink.SetFileCap(200);
  for (int i = 0; i < 20; ++i) sink.LogEvent("event_" + std::to_string(i));
  auto older = sink.file();
  // Appending with += keeps the same folder and adds to the file name; /= would make it a child
  // path.
  older += ".1";
  EXPECT_LE(std::filesystem::file_size(sink.file()), 200u);
  EXPECT_LE(std::filesystem::file_size(older), 200u);
  auto events = sink.ReadEvents();
  // How many events survive depends on line length, so only bounds are checked.
  ASSERT_GE(events.size(), 2u);
  EXPECT_LT(events.size(), 20u);
  EXPECT_EQ(events.back().name, "event_19");  // the newest kept, in order
  EXPECT_EQ(events[events.size() - 2].name, "event_18");

  // A file grown by someone else past the cap: only its tail is read, from a whole line.
  std::string huge(5000, 'x');
  // The leading newline ends the run of x, which gives the tail a whole line. The time is 2^64 -
  // 1, too large for a signed 64-bit integer.
  huge += "\n{\"name\": \"tail\", \"time\": 18446744073709551615}\n";
  std::string err;
  ASSERT_TRUE(engine::WriteFileAtomically(sink.file(), huge, err));
  // Events left in the older file would be read too and spoil the count of one.
  std::filesystem::remove(older);
  events = sink.ReadEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "tail");
  EXPECT_EQ(events[0].timeMillis, 0);  // out of range, not -1

  // A last line cut short does not swallow the next event.
  ASSERT_TRUE(engine::WriteFileAtomically(sink.file(), "{\"name\": \"cut", err));
  // The planted text has no closing newline, so appending straight after it would join both into
  // one unreadable line.
  sink.LogEvent("after_cut");
  events = sink.ReadEvents();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "after_cut");
}

TEST_F(AnalyticsTest, DependencyCheckAnswersOnALaterFrame) {
  // The Available answer comes last because it is the row that expects a default instance; the
  // rows before it are checked while none exists. Canceled and faulted checks start nothing, even
  // when scripted with Available.
  struct Case {
    Analytics::CheckOutcome outcome;
    DependencyStatus status;
    engine::TaskStatus task;
    bool started;
  } cases[] = {
      {Analytics::CheckOutcome::Answer, DependencyStatus::UnavailableUpdateRequired, engine::TaskStatus::Succeeded,
       false},
      {Analytics::CheckOutcome::Cancel, DependencyStatus::Available, engine::TaskStatus::Canceled, false},
      {Analytics::CheckOutcome::Fault, DependencyStatus::Available, engine::TaskStatus::Faulted, false},
      {Analytics::CheckOutcome::Answer, DependencyStatus::Available, engine::TaskStatus::Succeeded, true},
  };
  for (const auto& c : cases) {
    sink.ScriptCheck(c.outcome, c.status);
    auto check = sink.CheckAndFixDependenciesAsync();
    EXPECT_FALSE(check.IsCompleted());
    party.StepFrame();
    EXPECT_EQ(check.Status(), c.task);
    // A result is read only from a task that succeeded.
    if (c.task == engine::TaskStatus::Succeeded) {
      EXPECT_EQ(check.Result(), c.status);
    }
    EXPECT_EQ(sink.DefaultInstance() != nullptr, c.started);
  }
  EXPECT_EQ(analytics::DependencyStatusName(DependencyStatus::UnavailableUpdateRequired), "UnavailableUpdateRequired");
}

}  // namespace
