/*
 * Steps a simulated party of devices frame by frame and compares the callbacks that components
 * receive with an expected sequence. Probe components append "tag.Callback" to one shared Journal,
 * so a single vector shows the order both within a component and between components. Tests open a
 * DeviceScope before creating objects, then advance the party and read the journal. The two tests
 * at the end build their own Party and check the per-device instance slot, first between two
 * devices and then across scene loads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Device.h"
#include "platform/engine/Party.h"
#include "platform/engine/Singleton.h"

using namespace hummbox::engine;

namespace {

// Records every lifecycle call into a shared journal.
struct Journal {
  std::vector<std::string> calls;
};

// Holds the journal by reference, so the journal must outlive the probe. A lower order runs
// earlier: -5 comes before 10.
class Probe : public Component {
 public:
  Probe(Journal& j, std::string tag, int order = 0) : j_(j), tag_(std::move(tag)), order_(order) {}
  int ExecutionOrder() const override { return order_; }

 protected:
  void Awake() override { j_.calls.push_back(tag_ + ".Awake"); }
  void OnEnable() override { j_.calls.push_back(tag_ + ".OnEnable"); }
  void Start() override { j_.calls.push_back(tag_ + ".Start"); }
  void Update() override { j_.calls.push_back(tag_ + ".Update"); }
  void LateUpdate() override { j_.calls.push_back(tag_ + ".LateUpdate"); }
  void OnDisable() override { j_.calls.push_back(tag_ + ".OnDisable"); }
  void OnDestroy() override { j_.calls.push_back(tag_ + ".OnDestroy"); }

 private:
  Journal& j_;
  std::string tag_;
  int order_;
};

class LifecycleTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order of declaration, so j has to stay above party, and party
  // above dev, which refers into it.
  Journal j;  // outlives the party: destruction still writes to it
  Party party;
  Device& dev = party.AddDevice("a");
};

TEST_F(LifecycleTest, ActiveComponentWakesEnablesThenStartsBeforeFirstUpdate) {
  DeviceScope s(dev);
  auto* g = dev.CreateObject("g");
  g->AddComponent<Probe>(j, "p");
  EXPECT_EQ(j.calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  // Adding the component ran Awake and OnEnable at once; Start waits for this frame and comes just
  // ahead of the first Update.
  party.StepFrame();
  EXPECT_EQ(j.calls, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectDefersAwakeUntilActivated) {
  DeviceScope s(dev);
  auto* g = dev.CreateObject("g");
  // Must come before AddComponent, which would otherwise wake the probe at once.
  g->SetActive(false);
  g->AddComponent<Probe>(j, "p");
  party.StepFrame();
  EXPECT_TRUE(j.calls.empty());
  g->SetActive(true);
  EXPECT_EQ(j.calls, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
  // No frame has run since activation, so OnDisable arrives for a component that has not had its
  // Start.
  g->SetActive(false);
  EXPECT_EQ(j.calls.back(), "p.OnDisable");
}

TEST_F(LifecycleTest, ObjectShownAndHiddenAgainWithinAFrameGetsNoMoreUpdatesOnceGone) {
  DeviceScope s(dev);
  auto* g = dev.CreateObject("g");
  g->AddComponent<Probe>(j, "p");
  // One full frame first, so the toggles below act on a component that is already being updated.
  party.StepFrame();
  // Hidden, shown and hidden again before the frame tidies its update list (a screen refresh).
  g->SetActive(false);
  g->SetActive(true);
  g->SetActive(false);
  dev.DestroyImmediate(g);
  // Drops what the toggles and the destruction wrote; whatever appears after this can come just
  // from the later frames.
  j.calls.clear();
  party.StepFrames(2);
  EXPECT_TRUE(j.calls.empty());
}

TEST_F(LifecycleTest, ConstructionWakesTheWholeTemplateTogetherInExecutionOrder) {
  DeviceScope s(dev);
  // Adds "late" before "early", the reverse of their execution order, so waking in creation order
  // would fail the test. "built" is pushed last here yet comes first in the journal, which shows
  // that nothing wakes until the whole template stands.
  Prefab prefab{"tpl", [this](GameObject& root) {
                  root.AddComponent<Probe>(j, "late", 10);
                  auto* child = root.device().CreateObject("child", &root);
                  child->AddComponent<Probe>(j, "early", -5);
                  j.calls.push_back("built");
                }};
  GameObject* g = dev.Instantiate(prefab, nullptr, {1, 2, 3});
  // Awake and OnEnable run as a pair for one component before the next one wakes.
  EXPECT_EQ(j.calls, (std::vector<std::string>{"built", "early.Awake", "early.OnEnable", "late.Awake", "late.OnEnable"}));
  EXPECT_EQ(g->transform().position(), (Vec3{1, 2, 3}));
  j.calls.clear();
  party.StepFrame();
  // If early's Update ran before late's Start, it would take index 1, so these two checks show
  // that both Starts precede the updates.
  EXPECT_EQ(j.calls[0], "early.Start");
  EXPECT_EQ(j.calls[1], "late.Start");
}

TEST_F(LifecycleTest, DestroyIsDeferredToFrameEndAndHandlesSeeItGone) {
  DeviceScope s(dev);
  auto* g = dev.CreateObject("g");
  // The probe sits on a child, so destroying the parent has to reach down to it.
  auto* child = dev.CreateObject("c", g);
  auto* p = child->AddComponent<Probe>(j, "p");
  Handle<GameObject> hg(g);
  Handle<Probe> hp(p);
  dev.Destroy(g);
  EXPECT_TRUE(hg);  // still there until the frame ends
  party.StepFrame();
  EXPECT_FALSE(hg);
  EXPECT_FALSE(hp);
  EXPECT_TRUE(hp.IsGone());
  auto n = j.calls.size();
  // n is unsigned: with fewer than two entries, n - 2 would wrap to a huge index.
  ASSERT_GE(n, 2u);
  EXPECT_EQ(j.calls[n - 2], "p.OnDisable");
  EXPECT_EQ(j.calls[n - 1], "p.OnDestroy");
}

TEST_F(LifecycleTest, DisabledComponentIsAwakeButNotUpdated) {
  DeviceScope s(dev);
  auto* g = dev.CreateObject("g");
  auto* p = g->AddComponent<Probe>(j, "p");
  // Awake and OnEnable have already run by now, so disabling adds an OnDisable, which the clear
  // below removes.
  p->SetEnabled(false);
  j.calls.clear();
  party.StepFrame();
  EXPECT_TRUE(j.calls.empty());
  p->SetEnabled(true);
  party.StepFrame();
  // Awake is not repeated on enabling. The Start held back during the disabled frame follows in
  // the next one.
  EXPECT_EQ(j.calls[0], "p.OnEnable");
  EXPECT_EQ(j.calls[1], "p.Start");
}

TEST_F(LifecycleTest, FindObjectOfTypeHonoursInactiveAndChildren) {
  DeviceScope s(dev);
  auto* g = dev.CreateObject("g");
  auto* c = dev.CreateObject("c", g);
  auto* p = c->AddComponent<Probe>(j, "p");
  EXPECT_EQ(dev.FindObjectOfType<Probe>(), p);
  g->SetActive(false);
  // Only the parent was switched off; the probe's own object counts as inactive through it.
  // Passing true includes such objects.
  EXPECT_EQ(dev.FindObjectOfType<Probe>(), nullptr);
  EXPECT_EQ(dev.FindObjectOfType<Probe>(true), p);
  EXPECT_EQ(g->GetComponentInChildren<Probe>(true), p);
  EXPECT_EQ(g->Find("c"), c);
  EXPECT_EQ(c->Path(), "g/c");
}

TEST_F(LifecycleTest, SceneLoadReplacesObjectsButKeepsPersistentOnes) {
  DeviceScope s(dev);
  dev.scenes().Register("A", [this](Device& d) { d.CreateObject("inA")->AddComponent<Probe>(j, "a"); });
  dev.scenes().Register("B", [this](Device& d) { d.CreateObject("inB")->AddComponent<Probe>(j, "b"); });
  ASSERT_TRUE(dev.scenes().LoadSceneNow("A"));
  auto* keeper = dev.CreateObject("keeper");
  keeper->AddComponent<Probe>(j, "k");
  // The keeper was created while A was active, so without this call it would go with A's objects,
  // as "inA" does.
  dev.DontDestroyOnLoad(keeper);
  Handle<GameObject> hk(keeper);
  Handle<GameObject> ha(dev.FindObjectByName("inA"));
  EXPECT_TRUE(dev.scenes().LoadScene("B"));  // deferred to the next frame
  EXPECT_EQ(dev.scenes().ActiveSceneName(), "A");
  party.StepFrame();
  EXPECT_EQ(dev.scenes().ActiveSceneName(), "B");
  EXPECT_FALSE(ha);
  EXPECT_TRUE(hk);
  EXPECT_NE(dev.FindObjectByName("inB"), nullptr);
  EXPECT_FALSE(dev.scenes().LoadScene("Nowhere"));
  EXPECT_TRUE(dev.log().ContainsPrefix("Scene 'Nowhere' couldn't be loaded"));
}

TEST_F(LifecycleTest, ApplicationNotificationsReachEnabledComponents) {
  // Keeps its own list, because Probe does not override these notifications.
  struct Focus : Component {
    std::vector<std::string> got;
    void OnApplicationFocus(bool f) override { got.push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { got.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { got.push_back("quit"); }
  };
  DeviceScope s(dev);
  auto* f = dev.CreateObject("f")->AddComponent<Focus>();
  dev.NotifyFocus(false);
  dev.NotifyPause(true);
  dev.NotifyQuit();
  EXPECT_EQ(f->got, (std::vector<std::string>{"blur", "pause", "quit"}));
}

TEST(DeviceLocalInstance, EachDeviceHasItsOwnSlot) {
  struct Manager : Component {};
  Party party;
  Device& a = party.AddDevice("a");
  Device& b = party.AddDevice("b");
  Manager* ma;
  {
    DeviceScope s(a);
    ma = a.CreateObject("m")->AddComponent<Manager>();
    a.SetInstance(ma);
  }
  // Reads the slot through the device itself, with no DeviceScope open.
  EXPECT_EQ(a.GetInstance<Manager>(), ma);
  EXPECT_EQ(b.GetInstance<Manager>(), nullptr);
  {
    DeviceScope s(a);
    // ma dangles from here on and must not be dereferenced.
    a.DestroyImmediate(&ma->gameObject());
  }
  EXPECT_EQ(a.GetInstance<Manager>(), nullptr);  // destroyed reads as none
}

TEST(PersistentInstance, FirstCopyStaysAcrossLoadsAndALaterCopyGoes) {
  struct Service : Component {
    // A's copy claims the slot and outlives the load of B. B's copy then wakes, finds the slot
    // taken and is gone after the next frame.
    void Awake() override { ClaimPersistentInstance(this); }
    // Names itself, so a losing copy that is destroyed leaves the first copy's claim in place.
    void OnDestroy() override { device().ClearInstance(this); }
  };
  Party party;
  Device& d = party.AddDevice("a");
  DeviceScope s(d);
  d.scenes().Register("A", [](Device& dev) { dev.CreateObject("first")->AddComponent<Service>(); });
  d.scenes().Register("B", [](Device& dev) { dev.CreateObject("second")->AddComponent<Service>(); });
  d.scenes().LoadSceneNow("A");
  Service* first = CurrentInstance<Service>();
  ASSERT_NE(first, nullptr);
  d.scenes().LoadSceneNow("B");
  party.StepFrame();
  EXPECT_EQ(CurrentInstance<Service>(), first);
  EXPECT_EQ(d.FindObjectByName("second"), nullptr);
  EXPECT_EQ(d.FindObjectsOfType<Service>().size(), 1u);
}

}  // namespace
