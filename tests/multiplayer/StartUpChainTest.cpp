// The room controller's start-up chain on one phone against the in-process backend: its status
// sequence, one shared sign-in and profile load however many wait, its failure table and the
// run after a failure, the singleton's life, and the two status events.
#include <gtest/gtest.h>

#include "multiplayer/SessionManager.h"
#include "platform/sessions/SignInFailure.h"
#include "profile/PlayerDataManager.h"
#include "scenes/StartScene.h"
#include "services/AuthenticationManager.h"
#include "services/ImitorSoundUpdater.h"
#include "tests/support/OnlinePhone.h"

namespace hummbox::multiplayer {
namespace {

using testing::FailureOf;
using testing::OnlinePhone;
using Status = std::pair<std::string, bool>;

// A good run gives exactly these five reports, and tests compare the whole list, so an extra,
// missing or reordered report fails. The empty text with false marks the end. A refused account
// name gives the same list, because it is logged as a warning and not reported as a status.
const std::vector<Status> kSuccess = {{"Authenticating...", true},
                                      {"Signed in. Loading player data...", true},
                                      {"Synchronizing player name...", true},
                                      {"Checking sound library...", true},
                                      {"", false}};

class StartUpTest : public ::testing::Test {
 protected:
  // The start scene as the game loads it; statuses are recorded from its first report on.
  SessionManager& LoadStartScene() {
    // Nothing steps a frame between the scene load and the subscription in Watch, which is how the
    // first "Authenticating..." still gets recorded. The scene must create the controller, since
    // its instance is dereferenced right after.
    phone.On([&] {
      scenes::RegisterStartScene(phone.dev());
      phone.dev().scenes().LoadSceneNow(std::string(scenes::kStartSceneName));
    });
    return Watch(*phone.On([] { return SessionManager::Instance(); }));
  }
  // Adds one more recording handler per call, so watching the same controller twice would double
  // its entries in statuses.
  SessionManager& Watch(SessionManager& session) {
    session.InitializationStatusChanged.Subscribe(
        [this](const std::string& m, bool inProgress) { statuses.emplace_back(m, inProgress); });
    return session;
  }
  engine::Task<void> Chain(SessionManager& session) {
    return phone.On([&] { return session.InitializeAsync(); });
  }

  OnlinePhone phone;
  std::vector<Status> statuses;
};

TEST_F(StartUpTest, TheChainSignsInLoadsTheProfileNamesTheAccountAndChecksTheSounds) {
  // Seeded before the scene loads, because the profile starts loading when it is created and would
  // otherwise find no saved name.
  phone.online().cloud.Seed("PlayerWalletV1", R"({"PlayerName":"Ann"})");
  SessionManager& session = LoadStartScene();
  auto first = Chain(session);
  // No frame passes between the two calls, so the first run is still unfinished and the second
  // call gets the same task. Settling one settles both.
  auto second = Chain(session);
  EXPECT_TRUE(first == second) << "callers during a run share it";
  ASSERT_TRUE(phone.Settle(first));
  ASSERT_TRUE(first.IsCompletedSuccessfully()) << first.ErrorMessage();

  // The controller starts the chain itself and the test calls it twice more, yet five reports
  // arrive and not fifteen, which shows that a single run served them all.
  EXPECT_EQ(statuses, kSuccess);
  EXPECT_TRUE(session.IsInitialized());
  EXPECT_FALSE(session.IsInitializing());
  auto id = phone.On([] { return services::AuthenticationManager::PlayerId(); });
  ASSERT_TRUE(id.has_value());
  EXPECT_TRUE(phone.dev().log().Contains("[SessionManager] Multiplayer initialized. Player ID: " + *id));
  EXPECT_TRUE(phone.dev().log().Contains("[SessionManager] Player name synchronized: Ann"));
  // Ann has travelled from the seeded cloud save through the loaded profile to the sign-in
  // account.
  EXPECT_EQ(phone.online().signIn.PlayerName(), "Ann");
  // The profile's own load at creation and the chain's wait were one load after one sign-in.
  EXPECT_EQ(phone.signInHooks().CountOf("SignIn"), 1u);
  EXPECT_EQ(phone.cloudHooks().CountOf("Load"), 1u);

  // While it all still holds, the chain answers at once and reports nothing.
  EXPECT_TRUE(Chain(session).IsCompletedSuccessfully());
  // Gives a late report time to arrive; without these frames the unchanged count of five would
  // prove little.
  phone.Frames(5);
  EXPECT_EQ(statuses.size(), kSuccess.size());
  // Signed out: the next call runs the chain again, signing in with the same account.
  phone.On([&] { phone.online().signIn.SignOut(); });
  auto again = Chain(session);
  ASSERT_TRUE(phone.Settle(again));
  EXPECT_TRUE(again.IsCompletedSuccessfully()) << again.ErrorMessage();
  EXPECT_EQ(phone.On([] { return services::AuthenticationManager::PlayerId(); }), id);
  // The count goes from 1 to 2, so signing out made the chain really sign in again, while the
  // unchanged id shows that the account was kept.
  EXPECT_EQ(phone.signInHooks().CountOf("SignIn"), 2u);
}

TEST_F(StartUpTest, WhileSignedInTheSharedSignInStartsNoRun) {
  SessionManager& session = LoadStartScene();
  ASSERT_TRUE(phone.Run([&] { return session.IsInitialized(); }));
  ASSERT_TRUE(phone.On([] { return services::AuthenticationManager::IsSignedIn(); }));
  // Start-up has already made hook calls; clearing them leaves just what the next InitializeAsync
  // causes.
  phone.signInHooks().ClearCalls();
  EXPECT_TRUE(phone.On([] { return services::AuthenticationManager::InitializeAsync(); }).IsCompletedSuccessfully());
  // A run started by mistake might reach the hooks a few frames later, so the empty list is
  // checked after a short wait.
  phone.Frames(3);
  EXPECT_TRUE(phone.signInHooks().Calls().empty());
}

struct FailureCase {
  const char* why;
  // Runs before the controller is added, so the hooks are armed and the other objects exist when
  // its chain begins.
  std::function<void(OnlinePhone&)> arrange;  // hooks, and which start-scene objects there are
  std::string status;                         // the start-up status it ends on
  // Also steers the loop: an empty text selects the success checks and skips the retry, while
  // other texts must match the task's error and the end of a logged line.
  std::string failure;                        // what the chain's callers see; "" for success
};

TEST_F(StartUpTest, FailureTable) {
  // Rows that fail through a hook add both objects, so the hook is the sole cause. The rows about
  // a missing object add just the other one.
  auto all = [](OnlinePhone& p) {
    p.Add<services::ImitorSoundUpdater>("ImitorSoundUpdater");
    p.Add<profile::PlayerDataManager>("PlayerDataManager");
  };
  const FailureCase cases[] = {
      {"online services do not start",
       [&](OnlinePhone& p) {
         // The count of 1 makes one call fail and lets the retry through. It is armed before the
         // objects are added, because the profile begins its own load at creation and that load
         // needs the sign-in.
         p.signInHooks().FailNext("InitializeServices", 1);
         all(p);
       },
       "Authentication failed. Please try again.", sessions::kUnreachableMessage},
      {"sign-in fails",
       [&](OnlinePhone& p) {
         p.signInHooks().FailNext("SignIn", 1);
         all(p);
       },
       "Authentication failed. Please try again.", sessions::kUnreachableMessage},
      {"no profile owner", [](OnlinePhone& p) { p.Add<services::ImitorSoundUpdater>("ImitorSoundUpdater"); },
       "Failed to load player data. Please try again.", "Add an active PlayerDataManager to the startup scene."},
      {"the profile does not load",
       [&](OnlinePhone& p) {
         p.cloudHooks().FailNext("Load", 1);
         all(p);
       },
       "Failed to load player data. Please try again.", "Could not reach the cloud save service."},
      {"the account name is refused: only a warning",
       [&](OnlinePhone& p) {
         // Here the chain carries on to the sound check and ends as initialized; the loop looks
         // for the refusal in the log instead.
         p.signInHooks().FailNext("UpdatePlayerName", 1);
         all(p);
       },
       "", ""},
      {"no sound-pack updater", [](OnlinePhone& p) { p.Add<profile::PlayerDataManager>("PlayerDataManager"); },
       "Failed to update sounds. Check your connection and retry.", "Add ImitorSoundUpdater to the startup scene."},
  };
  for (const auto& c : cases) {
    // Each row gets its own phone, so armed failures, saved data and the controller singleton do
    // not leak into the next row.
    OnlinePhone p;
    c.arrange(p);
    std::vector<Status> seen;
    auto* session = p.Add<SessionManager>("SessionManager");
    session->InitializationStatusChanged.Subscribe(
        [&](const std::string& m, bool inProgress) { seen.emplace_back(m, inProgress); });
    auto run = p.On([&] { return session->InitializeAsync(); });
    ASSERT_TRUE(p.Settle(run)) << c.why;
    EXPECT_EQ(FailureOf(run), c.failure) << c.why;
    ASSERT_FALSE(seen.empty()) << c.why;
    EXPECT_EQ(seen.back(), Status(c.status, false)) << c.why;
    EXPECT_EQ(session->InitializationStatus(), c.status) << c.why;
    EXPECT_EQ(session->IsInitialized(), c.failure.empty()) << c.why;
    // The success row compares the whole sequence and leaves the loop early, since it has no error
    // line to find and no failed run to repeat.
    if (c.failure.empty()) {
      EXPECT_EQ(seen, kSuccess) << c.why;
      EXPECT_TRUE(p.dev().log().Contains("[SessionManager] Could not synchronize player name: " +
                                         std::string(sessions::kUnreachableMessage)))
          << c.why;
      continue;
    }
    // The failure is logged whole where the controller started the chain.
    p.Frames(1);
    // Matches just the end of the line, so the text in front of the failure message may change
    // without breaking the test.
    auto errors = p.dev().log().Lines(engine::LogLevel::Error);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& line) {
      return line.ends_with(": " + c.failure);
    })) << c.why;

    // The next call runs the chain again from the start.
    seen.clear();
    auto retry = p.On([&] { return session->InitializeAsync(); });
    // A failed task must not be handed out again, or callers would get the old error without a new
    // attempt.
    EXPECT_FALSE(retry == run) << c.why;
    p.Frames(1);
    ASSERT_FALSE(seen.empty()) << c.why;
    // The list was emptied before the retry, so its front is the retry's first report and proves a
    // start from sign-in rather than from the step that failed.
    EXPECT_EQ(seen.front(), Status("Authenticating...", true)) << c.why;
    EXPECT_FALSE(session->IsInitialized()) << c.why;
    ASSERT_TRUE(p.Settle(retry)) << c.why;
    // The row's wording decides this: "no profile owner" has "no " at position 0 and must fail
    // again, while "sign-in fails" does not start that way and must succeed. Keep that prefix for
    // rows whose missing object the retry cannot bring back.
    bool mendable = std::string(c.why).find("no ") != 0;  // a missing object stays missing
    EXPECT_EQ(retry.IsCompletedSuccessfully(), mendable) << c.why << ": " << retry.ErrorMessage();
  }
}

TEST_F(StartUpTest, ASecondControllerRemovesItselfAndTheFirstStays) {
  SessionManager& first = LoadStartScene();
  ASSERT_TRUE(phone.Settle(Chain(first)));
  // The first controller has finished its chain by now, so a further status or sign-in could come
  // just from the newcomer. The frames that follow give it time to remove itself.
  phone.Add<SessionManager>("Later");
  phone.Frames(3);
  EXPECT_EQ(phone.dev().FindObjectByName("Later"), nullptr);
  EXPECT_EQ(phone.On([] { return SessionManager::Instance(); }), &first);
  EXPECT_EQ(statuses.size(), kSuccess.size()) << "no second chain";
  EXPECT_EQ(phone.signInHooks().CountOf("SignIn"), 1u);
}

TEST_F(StartUpTest, TheRoomStatusIsRaisedOnChangeAndTheStartUpStatusOnEveryReport) {
  auto* session = phone.Add<SessionManager>("SessionManager");
  std::vector<Status> room;
  // This handler is local to the test and records the room event; Watch records the start-up event
  // separately, so the two rules can be compared.
  session->SessionStatusChanged.Subscribe([&](const std::string& m, bool p) { room.emplace_back(m, p); });
  Watch(*session);
  phone.On([&] {
    session->ReportSessionStatus("Joining...");
    session->ReportSessionStatus("Joining...");
    session->ReportSessionStatus("Joining...", false);
    session->ReportSessionStatus("joining...", false);
    session->ReportInitializationStatus("Same", true);
    session->ReportInitializationStatus("Same", true);
  });
  // Four reports give three events. The second repeats both text and flag and is dropped; the
  // third differs in the flag and the fourth in letter case, and either is enough to count as a
  // change.
  EXPECT_EQ(room, (std::vector<Status>{{"Joining...", true}, {"Joining...", false}, {"joining...", false}}));
  EXPECT_EQ(session->SessionStatus(), "joining...");
  // Counts the matching entries instead of comparing the whole list, so reports from the
  // controller's own chain would not disturb the result.
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), Status("Same", true)), 2);
}

}  // namespace
}  // namespace hummbox::multiplayer
