/*
 * Checks Task coroutines together with the frame loop that resumes them. A task's body runs at
 * once up to its first unfinished await, and once the awaited task completes, a later party step
 * carries it on. Tests therefore complete a source, step the party, then look at the log or the
 * task's state. They also cover how failure, cancellation and vanished owners or devices end a
 * task, and how SingleFlight, AsyncLock, Delay and Forget build on it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/AsyncLock.h"
#include "platform/engine/Device.h"
#include "platform/engine/Party.h"
#include "platform/engine/SingleFlight.h"

using namespace hummbox::engine;

namespace {

class TaskTest : public ::testing::Test {
 protected:
  TaskTest() : scope(dev) {}
  Party party;
  Device& dev = party.AddDevice("a");
  DeviceScope scope;
  std::vector<std::string> log;
};

Task<int> AddLater(Task<int> a, int b, std::vector<std::string>& log) {
  log.push_back("add.begin");
  int v = co_await a;
  log.push_back("add.resumed");
  co_return v + b;
}

TEST_F(TaskTest, StartsAtOnceAndResumesOnTheLoopNotInsideTheCompleter) {
  TaskCompletionSource<int> tcs;
  Task<int> t = AddLater(tcs.GetTask(), 2, log);
  EXPECT_EQ(log, (std::vector<std::string>{"add.begin"}));
  tcs.TrySetResult(40);
  // The waiter is ready but has not run; the frame below resumes it and gives 40 + 2 = 42.
  EXPECT_EQ(log.size(), 1u);  // not resumed inside TrySetResult
  EXPECT_FALSE(t.IsCompleted());
  party.StepFrame();
  EXPECT_TRUE(t.IsCompletedSuccessfully());
  EXPECT_EQ(t.Result(), 42);
}

TEST_F(TaskTest, AwaitingACompletedTaskGoesOnWithoutWaiting) {
  // No frame is stepped here: the whole coroutine runs inside the call.
  Task<int> t = AddLater(Task<int>::FromResult(1), 1, log);
  EXPECT_TRUE(t.IsCompleted());
  EXPECT_EQ(t.Result(), 2);
}

Task<void> Throws() {
  // Suspends first, so the exception is thrown on the loop, after the caller has received the
  // task.
  co_await Yield();
  throw IOException("disk gone");
}

Task<std::string> Catches(std::vector<std::string>& log) {
  try {
    co_await Throws();
  } catch (const IOException& e) {
    log.push_back(std::string("caught ") + e.what());
  }
  co_return "ok";
}

TEST_F(TaskTest, FailureTravelsAsTheSameExceptionKind) {
  Task<void> t = Throws();
  // Calls Throws a second time, so t and the caught failure belong to separate tasks.
  Task<std::string> c = Catches(log);
  party.StepFrames(3);
  EXPECT_TRUE(t.IsFaulted());
  EXPECT_EQ(t.ErrorMessage(), "disk gone");
  EXPECT_THROW(t.Result(), IOException);
  EXPECT_EQ(log, (std::vector<std::string>{"caught disk gone"}));
  EXPECT_EQ(c.Result(), "ok");
}

TEST_F(TaskTest, CancellationAndBrokenProducersEndCancelled) {
  auto canceller = []() -> Task<void> {
    co_await Yield();
    // This exception type ends the task as cancelled, not as faulted.
    throw OperationCanceledException("stopped");
  };
  Task<void> a = canceller();
  Task<int> b;
  {
    // Destroyed at the end of the block without a result, which cancels the task it handed out.
    TaskCompletionSource<int> dropped;
    b = dropped.GetTask();
  }
  party.StepFrames(2);
  EXPECT_TRUE(a.IsCanceled());
  EXPECT_TRUE(b.IsCanceled());
}

class Owner : public Component {
 public:
  Task<void> WaitThenTouch(Task<void> gate, std::vector<std::string>& log) {
    co_await gate;
    // Writes through this, so resuming after the component is destroyed would touch freed memory.
    touched = true;  // must never run on a destroyed owner
    log.push_back("touched");
  }
  bool touched = false;
};

TEST_F(TaskTest, ContinuationNeverTouchesADestroyedComponent) {
  auto* owner = dev.CreateObject("o")->AddComponent<Owner>();
  TaskCompletionSource<void> gate;
  Task<void> t = owner->WaitThenTouch(gate.GetTask(), log);
  dev.DestroyImmediate(&owner->gameObject());
  gate.TrySetResult();
  party.StepFrames(2);
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(t.IsCanceled());
}

TEST_F(TaskTest, ContinuationsRunInTheOrderTheyBecameReady) {
  TaskCompletionSource<int> a, b;
  auto waiter = [](Task<int> t, std::string name, std::vector<std::string>& log) -> Task<void> {
    co_await t;
    log.push_back(name);
  };
  Task<void> wa = waiter(a.GetTask(), "a", log);
  Task<void> wb = waiter(b.GetTask(), "b", log);
  // Completed in the reverse of the order in which the waiters began, so the log tells the two
  // orders apart.
  b.TrySetResult(1);
  a.TrySetResult(1);
  party.StepFrame();
  EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(TaskTest, SingleFlightSharesARunAndReplacesAFailedOne) {
  SingleFlight<int> flight(/*keepSuccess=*/true);
  int starts = 0;
  TaskCompletionSource<int> first;
  auto start = [&]() -> Task<int> {
    ++starts;
    // The first start returns a task that stays open; later starts return one already completed
    // with 5.
    return starts == 1 ? first.GetTask() : Task<int>::FromResult(5);
  };
  Task<int> t1 = flight.Run(start);
  Task<int> t2 = flight.Run(start);
  EXPECT_EQ(t1, t2);
  EXPECT_EQ(starts, 1);
  first.TrySetException(std::make_exception_ptr(TimeoutException("slow")));
  // The first run has failed, so it is not shared any more and start is called again.
  Task<int> t3 = flight.Run(start);
  EXPECT_EQ(starts, 2);
  EXPECT_EQ(t3.Result(), 5);
  EXPECT_EQ(flight.Run(start), t3);  // a success is kept
  EXPECT_EQ(starts, 2);

  SingleFlight<int> again(/*keepSuccess=*/false);
  again.Run(start);
  again.Run(start);
  // These runs complete at once and are not kept, so each Run starts anew: 2 + 2 = 4.
  EXPECT_EQ(starts, 4);
}

TEST_F(TaskTest, AsyncLockServesWaitersFirstComeFirstServed) {
  AsyncLock lock;
  auto user = [](AsyncLock& lock, std::string name, Task<void> hold, std::vector<std::string>& log) -> Task<void> {
    // held lives until the coroutine ends, so the lock is released after ".out" is logged.
    auto held = co_await lock.LockAsync();
    log.push_back(name + ".in");
    co_await hold;
    log.push_back(name + ".out");
  };
  TaskCompletionSource<void> h1, h2, h3;
  Task<void> a = user(lock, "a", h1.GetTask(), log);
  Task<void> b = user(lock, "b", h2.GetTask(), log);
  Task<void> c = user(lock, "c", h3.GetTask(), log);
  // "a" got the free lock at once, which leaves "b" and "c" waiting.
  EXPECT_EQ(lock.WaiterCount(), 2u);
  // The holds are opened in reverse, so the order in the log must come from the lock's queue.
  h3.TrySetResult();
  h2.TrySetResult();
  h1.TrySetResult();
  party.StepFrames(6);
  EXPECT_EQ(log, (std::vector<std::string>{"a.in", "a.out", "b.in", "b.out", "c.in", "c.out"}));
  EXPECT_FALSE(lock.IsHeld());
}

TEST_F(TaskTest, AsyncLockPassesOverAWaiterWhoseComponentWentAway) {
  class Saver : public Component {
   public:
    Task<void> Save(AsyncLock& lock, std::vector<std::string>& log) {
      auto held = co_await lock.LockAsync();
      log.push_back(name() + ".saved");
    }
  };
  AsyncLock lock;
  Task<AsyncLock::Holder> holding = lock.LockAsync();  // the slot is taken
  auto* gone = dev.CreateObject("gone")->AddComponent<Saver>();
  auto* stays = dev.CreateObject("stays")->AddComponent<Saver>();
  Task<void> a = gone->Save(lock, log);
  Task<void> b = stays->Save(lock, log);
  holding = {};  // freed: the slot goes to "gone", whose component goes before it can resume
  dev.DestroyImmediate(&gone->gameObject());
  // Lets go of the abandoned task as well; the slot must still pass on to "stays".
  a = Task<void>();
  party.StepFrames(3);
  EXPECT_EQ(log, (std::vector<std::string>{"stays.saved"}));
  EXPECT_FALSE(lock.IsHeld());
}

TEST_F(TaskTest, DelayFollowsGameOrRealTime) {
  Task<void> game = Delay(0.5);
  Task<void> real = Delay(0.5, /*realtime=*/true);
  // Set after both delays have begun: the game delay follows the scale as it changes, not the one
  // it started with.
  dev.time().SetTimeScale(0);
  party.StepSeconds(1);
  EXPECT_FALSE(game.IsCompleted());
  EXPECT_TRUE(real.IsCompleted());
  dev.time().SetTimeScale(1);
  // 0.6 s at normal speed covers the 0.5 s of game time still owed.
  party.StepSeconds(0.6);
  EXPECT_TRUE(game.IsCompleted());
}

TEST_F(TaskTest, ForgottenFailureIsLoggedAsUnhandled) {
  // The label appears in the log entry, followed by the exception's kind and message.
  Forget(Throws(), "test work");
  party.StepFrames(3);
  EXPECT_TRUE(dev.log().Contains("Unhandled exception in test work: IOException: disk gone"));
}

TEST(TaskTeardown, DeviceGoingAwayDestroysWaitingCoroutines) {
  // The source and the waiting task are declared outside the block, so they outlive the party and
  // can be used after its device is gone.
  auto t = std::make_unique<TaskCompletionSource<void>>();
  Task<void> waiting;
  {
    Party party;
    Device& dev = party.AddDevice("a");
    DeviceScope s(dev);
    auto w = [](Task<void> gate) -> Task<void> { co_await gate; };
    waiting = w(t->GetTask());
  }
  t->TrySetResult();  // its device is gone: the coroutine is destroyed, not resumed
  EXPECT_TRUE(waiting.IsCanceled());
}

}  // namespace
