/*
 * Exercises the engine's device and what hangs on it: preferences, timers, clocks, random numbers,
 * frame hooks and component look-ups, along with the Event type. Where time matters, a Party with
 * a fixed step drives the device, so a test can name the exact frame on which something happens.
 * The look-up tests need no clock and use a bare Device inside a DeviceScope. Several tests change
 * state and ask again, since an answer kept from before must not survive the change.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "platform/engine/Device.h"
#include "platform/engine/Event.h"
#include "platform/engine/Party.h"

using namespace hummbox::engine;

namespace {

TEST(Preferences, SavedValuesSurviveARestartAndACorruptFileReadsEmpty) {
  auto folder = std::filesystem::temp_directory_path() / "hummbox-prefs-test";
  // The folder name is fixed, so leftovers of an earlier run that broke off must go first.
  std::filesystem::remove_all(folder);
  DeviceConfig c;
  c.dataFolder = folder;
  {
    // Each block closes its device before the next one opens the same folder, so the values can
    // only come back from disk.
    Device d(c);
    d.prefs().SetInt("Settings_Music", 0);
    d.prefs().SetString("name", "Zoë");
    EXPECT_TRUE(d.prefs().Save());
  }
  {
    Device d(c);
    EXPECT_EQ(d.prefs().GetInt("Settings_Music", 1), 0);
    EXPECT_EQ(d.prefs().GetString("name"), "Zoë");
    EXPECT_EQ(d.prefs().GetInt("name", 9), 9);  // wrong kind reads as the default
  }
  std::ofstream(folder / "preferences.json") << "{ not json";
  {
    Device d(c);
    // A corrupt file neither throws nor keeps old values: the store starts empty and logs the
    // reason.
    EXPECT_FALSE(d.prefs().HasKey("name"));
    EXPECT_TRUE(d.log().ContainsPrefix("[Preferences] The preferences file is corrupt"));
  }
  std::filesystem::remove_all(folder);
}

TEST(Event, HandlersRunInOrderAndAFailingOneReachesTheRaiser) {
  struct Listener {
    std::vector<int> got;
    void On(int v) { got.push_back(v); }
  } l;
  Event<int> ev;
  std::vector<int> order;
  ev.Subscribe([&](int v) { order.push_back(v * 10); });
  // Object and method together identify this subscription, and the same pair removes it below.
  ev.Subscribe(&l, &Listener::On);
  ev.Invoke(1);
  ev.Unsubscribe(&l, &Listener::On);
  ev.Invoke(2);
  EXPECT_EQ(order, (std::vector<int>{10, 20}));
  EXPECT_EQ(l.got, (std::vector<int>{1}));
  // The exception is not swallowed: it leaves Invoke and reaches the code that raised the event.
  ev.Subscribe([](int) { throw InvalidOperationException("listener broke"); });
  EXPECT_THROW(ev.Invoke(3), InvalidOperationException);
}

TEST(Event, UnsubscribingDuringARaiseAffectsOnlyTheNext) {
  Event<> ev;
  int calls = 0;
  // The first handler needs the id of the second, which exists only after the later Subscribe, so
  // it is captured by reference and filled in afterwards.
  SubscriptionId second = 0;
  ev.Subscribe([&] {
    ++calls;
    ev.Unsubscribe(second);
  });
  second = ev.Subscribe([&] { ++calls; });
  // The second handler still runs in this raise although the first has just removed it, giving 2
  // calls. The next raise runs the first alone, giving 3, and removing an id that is already gone
  // does no harm.
  ev.Invoke();
  EXPECT_EQ(calls, 2);
  ev.Invoke();
  EXPECT_EQ(calls, 3);
}

TEST(Device, TimeScaleStopsGameTimeButNotRealTime) {
  // Steps of 0.25 s are exact in binary, so four add up to 1.0 without rounding.
  Party party(0.25);
  Device& d = party.AddDevice("a");
  party.StepFrames(4);
  EXPECT_DOUBLE_EQ(d.time().time(), 1.0);
  d.time().SetTimeScale(0);
  party.StepFrames(4);
  EXPECT_DOUBLE_EQ(d.time().time(), 1.0);
  EXPECT_DOUBLE_EQ(d.time().unscaledTime(), 2.0);
  EXPECT_FLOAT_EQ(d.time().deltaTime(), 0.0f);
  EXPECT_FLOAT_EQ(d.time().unscaledDeltaTime(), 0.25f);
}

// A timer fires on the first frame whose clock has reached its delay, never before, on game or
// real time as asked; a cancelled one never fires, and one that throws stops no other.
TEST(Device, TimersFireOnTheFirstFrameTheirDelayHasPassed) {
  Party party(0.1);
  Device& d = party.AddDevice("a");
  std::vector<std::string> fired;
  auto at = [&](const char* name) {
    return [&fired, &d, name] { fired.push_back(name + std::string("@") + std::to_string(d.time().frameCount())); };
  };
  // The second argument chooses the clock: false for game time, true for real time.
  d.After(0.25, false, at("game"));
  d.After(0.25, true, at("real"));
  // Due on the same frame as "soon" and added before it, so "soon" shows that a failure does not
  // stop the timers after it.
  d.After(0.05, false, [] { throw std::runtime_error("timer failed"); });
  d.After(0.05, false, at("soon"));
  Device::TimerId cancelled = d.After(0.1, false, at("cancelled"));
  d.CancelTimer(cancelled);
  // A timer added by a running timer waits for the next frame even at delay 0; otherwise one that
  // keeps re-adding itself would never let the frame end.
  d.After(0, false, [&] { d.After(0, false, at("nested")); });

  // With steps of 0.1 s, real time passes 0.25 on the third frame. Game time stands at 0.2 during
  // frames three and four and passes 0.25 on the fifth.
  party.StepFrames(2);
  d.time().SetTimeScale(0);  // game time stands still from here
  party.StepFrames(2);
  d.time().SetTimeScale(1);
  party.StepFrames(2);

  // Reads the frame number back from an entry such as "soon@1"; -1 means that the timer never
  // fired.
  const auto frameOf = [&](const std::string& name) {
    for (const auto& f : fired)
      if (f.rfind(name + "@", 0) == 0) return std::stoi(f.substr(name.size() + 1));
    return -1;
  };
  const int first = frameOf("soon");
  ASSERT_GE(first, 0);
  EXPECT_EQ(frameOf("nested"), first + 1);  // added while timers ran: the next frame
  EXPECT_EQ(frameOf("real"), first + 2);    // 0.3 s of real time: the third frame
  EXPECT_EQ(frameOf("game"), first + 4);    // the two frames at scale 0 do not count
  EXPECT_EQ(frameOf("cancelled"), -1);
  const auto errors = d.log().Lines(LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("timer failed"), std::string::npos);
}

TEST(Device, WallClockFollowsThePartyClock) {
  Party party(1.0, 1'000'000);
  Device& d = party.AddDevice("a");
  EXPECT_EQ(d.wallClock().UnixSeconds(), 1'000'000);
  party.StepFrames(3);
  EXPECT_EQ(d.wallClock().UnixSeconds(), 1'000'003);
  // A tick is 100 ns, so a second has 10,000,000 of them, and the offset moves the count from the
  // Unix epoch to the tick epoch.
  EXPECT_EQ(d.wallClock().UtcTicks(), (1'000'003LL * 10'000'000) + WallClock::kUnixEpochTicks);
}

TEST(Device, SeededRandomRepeatsAndStaysInRange) {
  DeviceConfig c;
  c.seed = 42;
  Device a(c), b(c);
  // The same seed must give both devices the same sequence. The upper bound is excluded, so
  // Range(0, 5) yields 0 to 4.
  for (int i = 0; i < 100; ++i) {
    int x = a.random().Range(0, 5);
    EXPECT_EQ(x, b.random().Range(0, 5));
    EXPECT_GE(x, 0);
    EXPECT_LT(x, 5);
  }
  // An empty range gives its lower bound.
  EXPECT_EQ(a.random().Range(3, 3), 3);
}

TEST(Device, FrameHooksRunInTheirPhaseOrder) {
  Party party;
  Device& d = party.AddDevice("a");
  std::vector<std::string> order;
  // Hooks are added out of phase order on purpose: the phase decides when they run, not the order
  // of adding.
  d.AddFrameHook(FramePhase::Draw, [&] { order.push_back("draw"); });
  d.AddFrameHook(FramePhase::Network, [&] { order.push_back("net"); });
  auto id = d.AddFrameHook(FramePhase::Input, [&] { order.push_back("input"); });
  d.AddFrameHook(FramePhase::EndOfFrame, [&] { order.push_back("end"); });
  party.StepFrame();
  d.RemoveFrameHook(id);
  party.StepFrame();
  EXPECT_EQ(order, (std::vector<std::string>{"input", "net", "draw", "end", "net", "draw", "end"}));
}

}  // namespace

namespace {

struct Shape : Component {};
struct Square : Shape {};
// Not a Component, so finding a Knob through it takes a cast across to the other base.
struct Clicky {
  virtual ~Clicky() = default;
};
struct Knob : Component, Clicky {};
struct Watcher : Component {
  // Must be set before the object is destroyed, as OnDestroy writes through it unchecked.
  bool* sawASquare = nullptr;
  void OnDestroy() override { *sawASquare = gameObject().GetComponent<Square>() != nullptr; }
};

// Look-ups are remembered per type; each answer must follow every change of the components.
TEST(Device, ComponentLookUpsFollowWhatIsAddedAndDestroyed) {
  Device d;
  DeviceScope scope(d);
  GameObject* g = d.CreateObject("g");
  EXPECT_EQ(g->GetComponent<Shape>(), nullptr);  // remembered as none ...
  auto* first = g->AddComponent<Square>();
  EXPECT_EQ(g->GetComponent<Shape>(), first);  // ... until one is added
  auto* second = g->AddComponent<Square>();
  auto* knob = g->AddComponent<Knob>();
  EXPECT_EQ(g->GetComponent<Clicky>(), knob);  // a look-up by an interface
  // With two of a type the one added first is found; once it is destroyed the second takes its
  // place.
  EXPECT_EQ(g->GetComponent<Square>(), first);
  d.DestroyImmediate(first);
  EXPECT_EQ(g->GetComponent<Square>(), second);
  EXPECT_EQ(g->GetComponent<Shape>(), second);

  auto* watcher = g->AddComponent<Watcher>();
  GameObject* child = d.CreateObject("child", g);
  EXPECT_EQ(g->GetComponentInChildren<Watcher>(), watcher);
  EXPECT_EQ(child->GetComponentInParent<Square>(), second);
  // While its object goes, no component of it is found any more, not even by its own OnDestroy.
  bool sawASquare = true;
  // Starts out true, so it can become false only if OnDestroy ran and found no Square, although
  // one was still on the object when the destruction began.
  watcher->sawASquare = &sawASquare;
  d.DestroyImmediate(g);
  EXPECT_FALSE(sawASquare);
  EXPECT_EQ(d.FindObjectsOfTypeCached<Square>().size(), 0u);
}

TEST(Device, TheKeptListOfObjectsFollowsActivityAndDestruction) {
  Device d;
  DeviceScope scope(d);
  GameObject* a = d.CreateObject("a");
  a->AddComponent<Square>();
  GameObject* b = d.CreateObject("b");
  auto* sb = b->AddComponent<Square>();
  EXPECT_EQ(d.FindObjectsOfTypeCached<Square>().size(), 2u);
  // An inactive object drops out of the list and returns when it is active again, with its
  // component kept throughout.
  a->SetActive(false);
  EXPECT_EQ(d.FindObjectsOfTypeCached<Square>(), (std::vector<Square*>{sb}));
  a->SetActive(true);
  d.DestroyImmediate(b);
  ASSERT_EQ(d.FindObjectsOfTypeCached<Square>().size(), 1u);
  EXPECT_EQ(d.FindObjectsOfTypeCached<Square>()[0]->gameObject().name(), "a");
}

}  // namespace
