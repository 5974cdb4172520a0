// The store's prompts: what the update check shows for each answer of the store, the review
// prompt's stored state (when it opens by itself, when the open button works, what a flow leaves
// behind), and that the automatic prompt's allowance does not outlive the run that gave it.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Party.h"
#include "platform/engine/Preferences.h"
#include "platform/settings/ServiceSettings.h"
#include "platform/store/Store.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiDriver.h"
#include "scenes/ConnectivityPopup.h"
#include "scenes/MainMenuScene.h"
#include "shell/AutoRateUs.h"
#include "shell/RateUsManager.h"
#include "shell/UpdateManager.h"

namespace hummbox::shell {
namespace {

// Runs the update check, the review prompt and the connectivity monitor on a simulated phone whose
// store gives scripted answers. Each fixture builds its prompt inactive, assigns the object and
// button pointers, then activates the host, so store scripts and starting preferences have to be
// in place before Make is called. The tests then press buttons and step frames to let the store
// flows finish, and judge the result by panel state, log lines, recorded store calls and what the
// preferences file holds. The last tests load the main menu scene or build the monitor directly
// instead of using a fixture's Make.
constexpr const char* kAllow = RateUsManager::ALLOW_AUTOMATIC_REVIEW_REQUEST;
constexpr const char* kRated = RateUsManager::RATE_REQUESTED;

// Member order matters: dev is obtained from party and scope is built from dev, so party has to be
// declared first. Destruction runs the other way, which ends the scope while the party still
// exists.
struct Phone {
  engine::Party party{1.0 / 60};
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};

  store::Store& store() { return store::Store::Of(dev); }
  ui::Button* NewButton(const std::string& name) { return dev.CreateObject(name)->AddComponent<ui::Button>(); }
  // The value the preferences file holds, read afresh from disk (so a missing Save shows).
  std::optional<int> Stored(const std::string& key) {
    engine::Preferences disk(dev.prefs().file(), dev.log());
    // A missing key comes back as nullopt rather than as a default number, so a flag that was
    // never written can be told from a stored 0.
    if (!disk.HasKey(key)) return std::nullopt;
    return disk.GetInt(key);
  }
};

// The check starts by itself once the host is active, so the store's answer must be scripted
// before Make. The panel starts hidden, which means that a visible panel later is the manager's
// doing.
struct UpdatePhone : Phone {
  UpdateManager* Make() {
    panel = dev.CreateObject("UpdatePanel");
    panel->SetActive(false);
    button = NewButton("UpdateButton");
    engine::GameObject* host = dev.CreateObject("UpdateManager");
    host->SetActive(false);  // wired before it wakes, as a scene is
    auto* m = host->AddComponent<UpdateManager>();
    m->m_UpdatePanel = panel;
    m->m_UpdateButton = button;
    host->SetActive(true);
    return m;
  }
  engine::GameObject* panel = nullptr;
  ui::Button* button = nullptr;
};

TEST(UpdateManager, EachStoreAnswerTable) {
  store::AppUpdateInfo none;
  store::AppUpdateInfo immediate{.availability = store::UpdateAvailability::UpdateAvailable, .immediateAllowed = true};
  store::AppUpdateInfo flexibleOnly{.availability = store::UpdateAvailability::UpdateAvailable,
                                    .flexibleAllowed = true};
  // Differs from the immediate case in one flag only, so the opposite result expected in the table
  // can come from nothing else.
  store::AppUpdateInfo dropsPacks = immediate;
  dropsPacks.needsAssetPackDeletion = true;
  struct Case {
    const char* why;
    std::optional<store::AppUpdateInfo> answer;  // none: the request fails
    bool panel;
    const char* line;
  } cases[] = {
      {"request failed", std::nullopt, false, "[+++IN APP UPDATE+++] ERROR_API_NOT_AVAILABLE"},
      {"no update", none, false, "[+++IN APP UPDATE+++] No update available"},
      {"immediate allowed", immediate, true, "[+++IN APP UPDATE+++] New update availble"},
      {"flexible only", flexibleOnly, false, "[+++IN APP UPDATE+++] No update available"},
      {"would delete asset packs", dropsPacks, false, "[+++IN APP UPDATE+++] No update available"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    UpdatePhone t;
    // The default-constructed info named none is still a value, so it takes the first branch and
    // counts as an answer. Only nullopt scripts an error.
    if (c.answer)
      t.store().ScriptUpdate(*c.answer);
    else
      t.store().ScriptUpdateError("ERROR_API_NOT_AVAILABLE");
    t.Make();
    t.party.StepFrames(3);
    EXPECT_EQ(t.panel->activeSelf(), c.panel);
    EXPECT_TRUE(t.dev.log().Contains(c.line));
    std::size_t outcomes = 0;  // exactly one outcome line
    // A backward search from position 0 can match only at the start, so this is a starts-with test
    // whose result adds 1 or 0. If a failed request also logged that there was no update, the sum
    // would be 2 and the case would fail.
    for (const auto& e : t.dev.log().Entries()) outcomes += e.text.rfind("[+++IN APP UPDATE+++]", 0) == 0;
    EXPECT_EQ(outcomes, 1u);
    // Press is called on the button object itself, even in the cases where the panel stayed
    // hidden, to show that the button has no effect there.
    t.button->Press();
    t.party.StepFrames(2);
    // Only a shown panel's button starts the update.
    EXPECT_EQ(std::count(t.store().calls().begin(), t.store().calls().end(), "StartUpdate"), c.panel ? 1 : 0);
  }
}

TEST(UpdateManager, TheUpdateButtonStartsTheImmediateUpdateOncePerPress) {
  UpdatePhone t;
  t.store().ScriptUpdate({.availability = store::UpdateAvailability::UpdateAvailable, .immediateAllowed = true});
  UpdateManager* m = t.Make();
  t.party.StepFrames(3);
  m->ShowUpdatePanel();  // shown again: still one handler
  t.button->Press();
  t.party.StepFrames(2);
  // The panel has been shown twice by now, by the check and by the explicit call. A handler added
  // at each showing would make one press count 2 here.
  EXPECT_EQ(std::count(t.store().calls().begin(), t.store().calls().end(), "StartUpdate"), 1);
  EXPECT_EQ(t.dev.app().lastOpenedUrl(), t.store().AppDetailsWebUrl());
  m->HideUpdatePanel();
  EXPECT_FALSE(t.panel->activeSelf());
}

// Make activates the prompt and runs one frame, so a test can read straight afterwards whether the
// prompt opened by itself. Stored flags set after Make would come too late for that decision.
struct ReviewPhone : Phone {
  // A review prompt as the menu builds it; AutoRateUs first when `autoFirst`.
  RateUsManager* Make(bool autoFirst = false) {
    // The allowing object gets a whole frame before the prompt exists, so its allowance is already
    // stored when the prompt wakes and does not depend on which of the two starts first.
    if (autoFirst) {
      dev.CreateObject("AutoRateUs")->AddComponent<AutoRateUs>();
      party.StepFrame();
    }
    ui = dev.CreateObject("ReviewUI");
    ui->SetActive(false);
    open = NewButton("OpenReview");
    review = NewButton("ReviewUs");
    later = NewButton("Later");
    close = NewButton("Close");
    engine::GameObject* host = dev.CreateObject("RateUsManager");
    host->SetActive(false);
    auto* m = host->AddComponent<RateUsManager>();
    m->m_ReviewUI = ui;
    m->m_OpenReviewBtn = open;
    m->m_ReviewUsBtn = review;
    m->m_LaterBtn = later;
    m->m_CloseBtn = close;
    host->SetActive(true);
    party.StepFrame();
    return m;
  }
  engine::GameObject* ui = nullptr;
  ui::Button *open = nullptr, *review = nullptr, *later = nullptr, *close = nullptr;
};

TEST(RateUsManager, StoredStateTable) {
  struct Case {
    const char* why;
    std::optional<int> rated, allow;  // none: missing
    bool autoRateUsThisRun;
    // In the table the prompt opens by itself only when the device is unrated and AutoRateUs ran
    // in this run. The open button needs just the unrated state, so a fresh device gives false and
    // then true.
    bool opensByItself, openButtonOpens;
  } cases[] = {
      {"fresh device, no allowance", std::nullopt, std::nullopt, false, false, true},
      {"allowed this run", std::nullopt, std::nullopt, true, true, true},
      {"allowance 0", 0, 0, false, false, true},
      {"stale 1 from a run that did not quit", 0, 1, false, false, true},
      {"already rated, allowed this run", 1, std::nullopt, true, false, false},
      {"already rated", 1, 0, false, false, false},
      {"rated 2 counts as asked", 2, 1, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ReviewPhone t;
    // These conditions test for presence, not value: a rated of 0 is still written, which is what
    // sets the "allowance 0" case apart from the fresh device.
    if (c.rated) t.dev.prefs().SetInt(kRated, *c.rated);
    if (c.allow) t.dev.prefs().SetInt(kAllow, *c.allow);
    RateUsManager* m = t.Make(c.autoRateUsThisRun);
    EXPECT_EQ(t.ui->activeSelf(), c.opensByItself);
    EXPECT_EQ(m->CanAskForReview(), c.openButtonOpens);
    // Closing first brings every case to the same hidden state. Otherwise a prompt that had opened
    // by itself would make the open button seem to work.
    t.close->Press();
    EXPECT_FALSE(t.ui->activeSelf());
    t.open->Press();
    EXPECT_EQ(t.ui->activeSelf(), c.openButtonOpens);
    t.later->Press();
    EXPECT_FALSE(t.ui->activeSelf());
    // A stale allowance is cleared on disk, so it cannot open the prompt in a later run either.
    if (!c.autoRateUsThisRun && c.allow == 1) {
      // An empty optional does not equal 1, and the "rated 2" case has AutoRateUs in its run, so
      // only the "stale 1" case gets here.
      EXPECT_EQ(t.Stored(kAllow), 0);
    }
  }
}

TEST(RateUsManager, QuitWithdrawsTheAllowanceOnDisk) {
  for (bool allowerStays : {true, false}) {
    SCOPED_TRACE(allowerStays ? "with the object that allowed it" : "after that object went");
    ReviewPhone t;
    t.Make(/*autoFirst=*/true);
    EXPECT_EQ(t.Stored(kAllow), 1);
    if (!allowerStays) {
      t.dev.DestroyImmediate(&t.dev.FindObjectOfType<AutoRateUs>()->gameObject());
      // Destroying the allowing object leaves the stored 1 alone, so the 0 expected after the quit
      // cannot have come from its destruction.
      EXPECT_EQ(t.Stored(kAllow), 1);
    }
    t.dev.NotifyQuit();
    EXPECT_EQ(t.Stored(kAllow), 0) << "the prompt withdraws it itself";
    // The quit has to end the allowance in memory as well as on disk. This is checked only in the
    // pass where the allowing object still exists.
    if (allowerStays) EXPECT_FALSE(AutoRateUs::AllowedThisRun(t.dev));
  }
}

TEST(RateUsManager, ReviewFlowOutcomes) {
  struct Case {
    const char* why;
    const char* requestError;
    const char* launchError;
    std::optional<int> rated;
    const char* line;
  } cases[] = {
      {"completed", "", "", 1, "Review flow completed."},
      {"request failed", "PLAY_STORE_NOT_FOUND", "", std::nullopt, "Review Request Failed: PLAY_STORE_NOT_FOUND"},
      {"launch failed", "", "INVALID_REQUEST", std::nullopt, "Review Launch Failed: INVALID_REQUEST"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ReviewPhone t;
    t.store().ScriptReviewRequestError(c.requestError);
    t.store().ScriptReviewLaunchError(c.launchError);
    t.Make();
    t.open->Press();
    t.review->Press();
    t.party.StepFrames(4);
    EXPECT_TRUE(t.dev.log().Contains(c.line));
    // Both sides are optionals, so a failed flow must leave the key missing altogether; a stored 0
    // would not equal nullopt.
    EXPECT_EQ(t.Stored(kRated), c.rated);
    EXPECT_TRUE(t.ui->activeSelf());  // the flow leaves the panel for the player to close
    t.later->Press();
    t.open->Press();
    EXPECT_EQ(t.ui->activeSelf(), !c.rated.has_value());  // asked again only when not completed
  }
}

// The same press is made twice with the same stored state, so only the enabled flag can account
// for the different outcomes.
TEST(RateUsManager, ADisabledPromptIgnoresItsButtons) {
  ReviewPhone t;
  RateUsManager* m = t.Make();
  m->SetEnabled(false);
  t.open->Press();
  EXPECT_FALSE(t.ui->activeSelf());
  m->SetEnabled(true);
  t.open->Press();
  EXPECT_TRUE(t.ui->activeSelf());
}

// The prompts as the main menu carries them, clicked as a player would.
TEST(MenuPrompts, TheMenuOffersTheReviewPromptAndShowsAnUpdateOverEverything) {
  // The plain Phone is enough here because the scene builds its own prompts. The store's answer is
  // still scripted before the scene loads, as the check runs within the first frames.
  Phone t;
  scenes::RegisterMainMenuScene(t.dev);
  t.store().ScriptUpdate({.availability = store::UpdateAvailability::UpdateAvailable, .immediateAllowed = true});
  t.dev.scenes().LoadSceneNow("MainMenu");
  t.party.StepFrames(3);
  // The driver finds controls by name and reports when something lies over them, unlike Press in
  // the tests above, which is called on the button directly.
  ui::UiDriver driver(t.dev);
  EXPECT_TRUE(driver.IsVisible("UpdatePanel"));
  EXPECT_EQ(driver.Click("RateUsButton"), ui::ClickResult::Covered);  // the update comes first
  EXPECT_EQ(driver.Click("UpdateButton"), ui::ClickResult::Clicked);
  t.party.StepFrames(2);
  EXPECT_EQ(t.dev.app().lastOpenedUrl(), t.store().AppDetailsWebUrl());
}

TEST(MenuPrompts, RateUsOpensThePromptAndACompletedReviewClosesItForGood) {
  Phone t;
  scenes::RegisterMainMenuScene(t.dev);
  t.dev.scenes().LoadSceneNow("MainMenu");
  t.party.StepFrames(3);
  ui::UiDriver driver(t.dev);
  EXPECT_FALSE(driver.IsVisible("ReviewPanel"));
  ASSERT_EQ(driver.Click("RateUsButton"), ui::ClickResult::Clicked);
  EXPECT_TRUE(driver.IsVisible("ReviewPanel"));
  ASSERT_EQ(driver.Click("ReviewUsButton"), ui::ClickResult::Clicked);
  t.party.StepFrames(20);  // the flow, and the pressed button's animation
  EXPECT_EQ(t.Stored(kRated), 1);
  driver.Click("LaterButton");  // the click hides its own button, which the driver reads as not interactable
  // The panel has to be down at this point, or its absence after the next click would not show
  // that the prompt refused to open.
  ASSERT_FALSE(driver.IsVisible("ReviewPanel"));
  t.party.StepFrames(20);
  // The menu's button still accepts the click after a completed review; it is the stored 1 that
  // keeps the panel shut.
  EXPECT_EQ(driver.Click("RateUsButton"), ui::ClickResult::Clicked);
  EXPECT_FALSE(driver.IsVisible("ReviewPanel"));
}

TEST(ConnectivityPopup, BuiltOnlyWhereAProbeAddressIsSet) {
  for (bool set : {false, true}) {
    SCOPED_TRACE(set ? "set" : "not set");
    // Each pass gets its own phone because the override belongs to the settings of one device.
    Phone t;
    if (set)
      settings::ServiceSettings::Of(t.dev).Override("connectivity", {{"checkUrl", "https://127.0.0.1:9/generate_204"}});
    EXPECT_EQ(scenes::BuildConnectivityMonitor(t.dev) != nullptr, set);
  }
}

}  // namespace
}  // namespace hummbox::shell
