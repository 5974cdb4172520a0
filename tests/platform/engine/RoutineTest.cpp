/*
 * Runs coroutines on a component and checks in which frame they resume, and how they end when they
 * finish, are stopped, throw or lose their owner. The routines append to the fixture's log, which
 * the tests compare after stepping the party by a known number of frames. A frame lasts 0.1 s
 * here, so waiting times translate directly into frame counts. Later tests turn to the conditions
 * given to WaitUntil: what they may capture, when their captures are released, and what happens
 * when a condition ends its own routine or throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <concepts>
#include <string>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Party.h"

using namespace hummbox::engine;

namespace {

class Host : public Component {};

class RoutineTest : public ::testing::Test {
 protected:
  // scope is initialised from dev before this body runs, so the host is created with the device's
  // scope already open.
  RoutineTest() : scope(dev) { host = dev.CreateObject("host")->AddComponent<Host>(); }
  // Steps of 0.1 s: a wait of 1 s takes ten frames.
  Party party{0.1};
  Device& dev = party.AddDevice("a");
  DeviceScope scope;
  Host* host;
  std::vector<std::string> log;
};

// Writes one entry before the wait and one after, so the size of a fresh log tells whether the
// wait is over. The log is held by reference and must live as long as the routine can resume.
Routine Waits(std::vector<std::string>& log, bool real, double seconds) {
  log.push_back("start");
  if (real)
    co_await WaitForSecondsRealtime(seconds);
  else
    co_await WaitForSeconds(seconds);
  log.push_back("done");
}

struct WaitCase {
  const char* name;
  bool real;
  float timeScale;
  double seconds;
  int framesUntilDone;  // -1: never within 20 frames
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WaitCase.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class WaitTable : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitTable, ResumesOnTheFirstFrameWhoseTimeHasPassed) {
  const WaitCase& c = GetParam();
  dev.time().SetTimeScale(c.timeScale);
  host->StartCoroutine(Waits(log, c.real, c.seconds));
  ASSERT_EQ(log, (std::vector<std::string>{"start"}));  // first step at once
  int frames = 0;
  // The limit of 20 frames ends the loop for a wait that does not finish, which is then reported
  // as -1.
  while (log.size() < 2 && frames < 20) {
    party.StepFrame();
    ++frames;
  }
  EXPECT_EQ(log.size() < 2 ? -1 : frames, c.framesUntilDone);
}

// At half speed a 0.1 s frame adds 0.05 s of game time, so 0.5 s takes 10 frames. At scale 0 game
// time stands still and the game wait stays open, while the real wait of 0.3 s still ends after 3.
// Zero and negative waits cost one frame.
INSTANTIATE_TEST_SUITE_P(Waits, WaitTable,
                         ::testing::Values(WaitCase{"game_1s", false, 1, 1.0, 10},
                                           WaitCase{"game_zero_waits_one_frame", false, 1, 0.0, 1},
                                           WaitCase{"game_negative_waits_one_frame", false, 1, -3.0, 1},
                                           WaitCase{"game_half_speed", false, 0.5f, 0.5, 10},
                                           WaitCase{"game_paused_never", false, 0, 0.3, -1},
                                           WaitCase{"real_ignores_pause", true, 0, 0.3, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

Routine Inner(std::vector<std::string>& log) {
  log.push_back("inner.start");
  co_await WaitForSeconds(1);
  log.push_back("inner.end");
}

Routine Outer(std::vector<std::string>& log) {
  log.push_back("outer.start");
  // The inner routine begins within the same step, so "inner.start" is logged before
  // StartCoroutine returns.
  co_await Inner(log);
  log.push_back("outer.end");
}

TEST_F(RoutineTest, NestedRoutineRunsToItsEndBeforeTheOuterGoesOn) {
  host->StartCoroutine(Outer(log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer.start", "inner.start"}));
  // Ten frames cover the inner wait of 1 s, and the outer goes on in the frame in which the inner
  // ends, with no extra one.
  party.StepFrames(10);
  EXPECT_EQ(log, (std::vector<std::string>{"outer.start", "inner.start", "inner.end", "outer.end"}));
}

TEST_F(RoutineTest, StoppingTheOuterStopsTheInner) {
  RoutineId id = host->StartCoroutine(Outer(log));
  // 0.3 s into the inner wait of 1 s, so the stop hits the inner routine while it is suspended.
  party.StepFrames(3);
  host->StopCoroutine(id);
  // Twice the frames the wait needs, so an inner routine left running would have logged
  // "inner.end".
  party.StepFrames(20);
  EXPECT_EQ(log, (std::vector<std::string>{"outer.start", "inner.start"}));
  EXPECT_FALSE(host->IsCoroutineRunning(id));
}

TEST_F(RoutineTest, DestroyingTheOwnerEndsItsRoutines) {
  host->StartCoroutine(Outer(log));
  // Takes effect at the end of the next frame, 0.1 s into the wait, well before the inner routine
  // could finish.
  dev.Destroy(&host->gameObject());
  party.StepFrames(20);
  EXPECT_EQ(log, (std::vector<std::string>{"outer.start", "inner.start"}));
  EXPECT_EQ(dev.routines().Count(), 0u);
}

TEST_F(RoutineTest, WaitUntilChecksAtOnceThenOncePerFrame) {
  int checks = 0;
  bool open = false;
  // State comes in as parameters, which are stored in the coroutine frame; captures would stay in
  // the lambda object and be lost with it.
  auto r = [](std::vector<std::string>& log, int& checks, bool& open) -> Routine {
    co_await WaitUntil([&] {
      ++checks;
      return open;
    });
    log.push_back("through");
  };
  host->StartCoroutine(r(log, checks, open));
  // One check inside StartCoroutine, then one in each of three frames, makes 4.
  EXPECT_EQ(checks, 1);
  party.StepFrames(3);
  EXPECT_EQ(checks, 4);
  open = true;
  party.StepFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"through"}));
}

TEST_F(RoutineTest, InactiveObjectCannotStartRoutines) {
  host->gameObject().SetActive(false);
  // 0 is the id returned when nothing was started. The empty log also shows that calling Outer
  // does not run its body by itself.
  EXPECT_EQ(host->StartCoroutine(Outer(log)), 0u);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(dev.log().ContainsPrefix("Coroutine couldn't be started"));
}

TEST_F(RoutineTest, ExceptionIsLoggedAndEndsTheChain) {
  auto bad = []() -> Routine {
    // Waits a frame, so the exception arises while the runner steps the routine and not inside
    // StartCoroutine.
    co_await WaitForNextFrame();
    throw InvalidOperationException("broken step");
  };
  auto outer = [](Routine inner, std::vector<std::string>& log) -> Routine {
    // The inner exception comes out of this co_await. Nothing catches it here, so the outer ends
    // as well.
    co_await std::move(inner);
    log.push_back("never");
  };
  host->StartCoroutine(outer(bad(), log));
  party.StepFrames(2);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(dev.log().Contains("InvalidOperationException: broken step"));
  EXPECT_EQ(dev.routines().Count(), 0u);
}

TEST_F(RoutineTest, EndOfFrameResumesWithinTheSameFrame) {
  auto r = [](std::vector<std::string>& log, Device& d) -> Routine {
    co_await WaitForEndOfFrame();
    log.push_back("eof@" + std::to_string(d.time().frameCount()));
  };
  // Starts the routine from Update, in the middle of a frame. Clearing fn afterwards keeps later
  // updates from starting it again.
  struct Starter : Component {
    std::function<void()> fn;
    void Update() override {
      if (fn) fn();
      fn = nullptr;
    }
  };
  auto* st = dev.CreateObject("st")->AddComponent<Starter>();
  st->fn = [&] { host->StartCoroutine(r(log, dev)); };
  party.StepFrame();
  // Resuming one frame later would log "eof@2".
  EXPECT_EQ(log, (std::vector<std::string>{"eof@1"}));
}

TEST_F(RoutineTest, RoutineCanPollATask) {
  TaskCompletionSource<int> tcs;
  auto r = [](Task<int> t, std::vector<std::string>& log) -> Routine {
    // Two frames pass with no result and the routine stays suspended; it goes on in the frame
    // after the result is set.
    int v = co_await t;
    log.push_back("got " + std::to_string(v));
  };
  host->StartCoroutine(r(tcs.GetTask(), log));
  party.StepFrames(2);
  EXPECT_TRUE(log.empty());
  tcs.TrySetResult(7);
  party.StepFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"got 7"}));
}

}  // namespace

namespace {

// Several routines that end in the same frame, beside one that goes on: the runner frees the
// finished ones without losing or touching the others.
TEST_F(RoutineTest, ManyRoutinesEndingInOneFrameLeaveTheOthersRunning) {
  // 0.1 s is a single frame, so all eight end in the first step, while the ninth needs ten.
  for (int i = 0; i < 8; ++i) host->StartCoroutine(Waits(log, false, 0.1));
  RoutineId longer = host->StartCoroutine(Waits(log, false, 1.0));
  party.StepFrame();
  EXPECT_EQ(std::count(log.begin(), log.end(), "done"), 8);
  EXPECT_TRUE(host->IsCoroutineRunning(longer));
  EXPECT_EQ(dev.routines().Count(), 1u);
  party.StepFrames(10);
  EXPECT_EQ(std::count(log.begin(), log.end(), "done"), 9);
}

// A lambda written in place in a co_await may only capture what needs no destructor; one that
// holds a task is named first and passed by name.
using HoldsATask = decltype([t = Task<int>()] { return t.IsCompleted(); });
using PointsAtATask = decltype([t = static_cast<const Task<int>*>(nullptr)] { return t->IsCompleted(); });
// With a plain type, constructible_from tests an rvalue, as a lambda written in place would be;
// with & it tests a named one. The pointer capture needs no destructor, so it passes even as an
// rvalue.
static_assert(!std::constructible_from<WaitUntil, HoldsATask> && !std::constructible_from<WaitWhile, HoldsATask>);
static_assert(std::constructible_from<WaitUntil, HoldsATask&> && std::constructible_from<WaitWhile, HoldsATask&>);
static_assert(std::constructible_from<WaitUntil, PointsAtATask> && std::constructible_from<WaitWhile, PointsAtATask>);

// A routine that waits on two tasks, its conditions holding the first by value and the second by
// reference.
Routine WaitsOnTasks(Task<int> first, Task<int> second, std::vector<std::string>& log) {
  // The copy of first lives in this named local, within the coroutine frame. The second condition
  // can be written in place, because it captures just a reference to a parameter in that frame.
  auto firstDone = [first] { return first.IsCompleted(); };
  co_await WaitUntil(firstDone);
  log.push_back("first");
  co_await WaitUntil([&second] { return second.IsCompleted(); });
  log.push_back("second");
}

enum class WaitEnd { Finishes, StoppedInFirst, StoppedInSecond, OwnerDestroyed };

struct TaskWaitCase {
  const char* name;
  WaitEnd end;
  std::vector<std::string> log;
};

void PrintTo(const TaskWaitCase& c, std::ostream* os) { *os << c.name; }

class TaskWaitTable : public RoutineTest, public ::testing::WithParamInterface<TaskWaitCase> {};

// However the routine ends, the tasks its conditions held are released exactly once.
TEST_P(TaskWaitTable, ConditionsHoldingTasksReleaseThemOnce) {
  const TaskWaitCase& c = GetParam();
  TaskCompletionSource<int> a, b;
  Task<int> first = a.GetTask(), second = b.GetTask();
  // Counted once the local handles exist and before the routine does, so equal counts at the end
  // mean that its parameters and captures have let go, neither too few nor too many times.
  const long firstUses = first.state().use_count(), secondUses = second.state().use_count();
  RoutineId id = host->StartCoroutine(WaitsOnTasks(first, second, log));
  party.StepFrame();
  if (c.end == WaitEnd::StoppedInFirst) host->StopCoroutine(id);
  // Completes the first task even when the routine was stopped; the log must then stay empty.
  a.TrySetResult(1);
  party.StepFrame();
  if (c.end == WaitEnd::StoppedInSecond) host->StopCoroutine(id);
  // Destruction waits for the frame's end, and the second task is still open during that frame, so
  // "second" cannot be logged.
  if (c.end == WaitEnd::OwnerDestroyed) dev.Destroy(&host->gameObject());
  party.StepFrame();
  b.TrySetResult(2);
  party.StepFrames(2);
  EXPECT_EQ(log, c.log);
  EXPECT_EQ(dev.routines().Count(), 0u);
  EXPECT_EQ(first.state().use_count(), firstUses);
  EXPECT_EQ(second.state().use_count(), secondUses);
}

INSTANTIATE_TEST_SUITE_P(Ends, TaskWaitTable,
                         ::testing::Values(TaskWaitCase{"finishes", WaitEnd::Finishes, {"first", "second"}},
                                           TaskWaitCase{"stopped_in_first", WaitEnd::StoppedInFirst, {}},
                                           TaskWaitCase{"stopped_in_second", WaitEnd::StoppedInSecond, {"first"}},
                                           TaskWaitCase{"owner_destroyed", WaitEnd::OwnerDestroyed, {"first"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A condition that, on its second check, ends its own routine in one of the ways a game does,
// then goes on reading what the routine's frame holds.
enum class SelfStop { StopCoroutine, StopAllCoroutines, DestroyOwner };

// self is a reference, because the id is known only after StartCoroutine returns, and the first
// check has run by then.
Routine StopsItselfWhileChecking(Device& dev, Host& host, const RoutineId& self, SelfStop how,
                                 std::vector<std::string>& log) {
  int checks = 0;
  const std::string note = "stopped while checking";  // held by the frame
  co_await WaitUntil([&] {
    // The first check happens inside StartCoroutine, while self is still 0, so the stop has to
    // wait for the second.
    if (++checks < 2) return false;
    switch (how) {
      case SelfStop::StopCoroutine:
        host.StopCoroutine(self);
        break;
      case SelfStop::StopAllCoroutines:
        host.StopAllCoroutines();
        break;
      case SelfStop::DestroyOwner:
        dev.DestroyImmediate(&host.gameObject());
        break;
    }
    // Reads note and log through the coroutine frame after the routine was ended, so the runner
    // must keep the frame until the condition returns.
    log.push_back(note);
    // Even a true result must not resume the routine: "never" stays out of the log.
    return true;
  });
  log.push_back("never");
}

class SelfStopTable : public RoutineTest, public ::testing::WithParamInterface<SelfStop> {};

TEST_P(SelfStopTable, ARoutineEndedByItsOwnConditionEndsThere) {
  // Declared before the call so that the routine can refer to it, and filled in when
  // StartCoroutine returns.
  RoutineId self = 0;
  self = host->StartCoroutine(StopsItselfWhileChecking(dev, *host, self, GetParam(), log));
  ASSERT_NE(self, 0u);
  party.StepFrames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"stopped while checking"}));
  EXPECT_EQ(dev.routines().Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ways, SelfStopTable,
                         ::testing::Values(SelfStop::StopCoroutine, SelfStop::StopAllCoroutines,
                                           SelfStop::DestroyOwner),
                         [](const auto& info) {
                           // A lambda's deduced return type must be the same at each return, hence
                           // the explicit std::string.
                           switch (info.param) {
                             case SelfStop::StopCoroutine:
                               return std::string("stop_coroutine");
                             case SelfStop::StopAllCoroutines:
                               return std::string("stop_all_coroutines");
                             case SelfStop::DestroyOwner:
                               return std::string("destroy_owner");
                           }
                           return std::string("?");
                         });

TEST_F(RoutineTest, AConditionThatThrowsIsLoggedAndEndsOnlyItsRoutine) {
  int checks = 0;
  auto r = [](int& checks) -> Routine {
    co_await WaitUntil([&] {
      if (++checks < 2) return false;
      throw InvalidOperationException("broken condition");
    });
  };
  host->StartCoroutine(r(checks));
  // Runs beside the throwing routine and needs two frames, so it is still waiting when the other
  // throws in the first.
  RoutineId other = host->StartCoroutine(Waits(log, false, 0.2));
  party.StepFrames(3);
  EXPECT_TRUE(dev.log().Contains("InvalidOperationException: broken condition"));
  // One check at the start and one that throws; the two later frames must not check again.
  EXPECT_EQ(checks, 2);
  EXPECT_EQ(log, (std::vector<std::string>{"start", "done"}));
  EXPECT_FALSE(host->IsCoroutineRunning(other));
  EXPECT_EQ(dev.routines().Count(), 0u);
}

}  // namespace
