// The microphone permission service over the device's permission layer: a grant already held
// answers at once, every kind of answer reaches the caller and the log, callers that ask while
// one dialog is open share its answer, a callback that asks again opens a new dialog, and a
// second copy of the service removes itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "multiplayer/MicrophonePermissionManager.h"
#include "platform/engine/Log.h"
#include "platform/engine/Party.h"
#include "platform/permission/Permissions.h"

namespace hummbox::multiplayer {
namespace {

using permission::Answer;
using permission::Permissions;
using permission::Status;

// The coroutine holds references, so the manager and `done` must outlive it. `done` turns true
// only after the wait has ended, whatever the answer was.
engine::Routine WaitThenMark(MicrophonePermissionManager& manager, bool& done) {
  co_await manager.WaitForMicrophoneAccess();
  done = true;
}

// The members are initialised before the constructor body runs, so the party, the device and its
// scope are in place when the manager is created. Tests set up the permission layer, ask through
// the manager, then compare `answers`, filled by callbacks, with `events`, filled by the manager's
// own event.
class MicrophonePermission : public ::testing::Test {
 protected:
  MicrophonePermission() {
    manager = dev.CreateObject("MicrophonePermissionManager")->AddComponent<MicrophonePermissionManager>();
    party.StepFrame();
    manager->MicrophonePermissionChanged.Subscribe([this](bool granted) { events.push_back(granted); });
  }
  Permissions& perms() { return Permissions::Of(dev); }
  // A callback that writes its answer into `answers` with a tag.
  MicrophonePermissionManager::Callback Note(const std::string& tag) {
    return [this, tag](bool granted) { answers.push_back(tag + (granted ? ":yes" : ":no")); };
  }
  bool Settle() {
    // Both conditions are needed. When the system answers without a dialog, none is ever open, so
    // only `answers` shows that the reply has come. A test that calls this twice must clear
    // `answers` in between, or the old entry ends the wait early.
    return party.RunUntil([&] { return !perms().OpenDialog() && !answers.empty(); }, 2);
  }

  engine::Party party{1.0 / 60};
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  MicrophonePermissionManager* manager = nullptr;
  std::vector<std::string> answers;
  std::vector<bool> events;
};

TEST_F(MicrophonePermission, AGrantAlreadyHeldAnswersBeforeTheCallReturnsWithNoDialog) {
  perms().SetStatus(permission::kRecordAudio, Status::Granted);
  EXPECT_EQ(MicrophonePermissionManager::Instance(), manager);
  EXPECT_TRUE(manager->IsMicrophoneAccessGranted());
  EXPECT_TRUE(manager->CanUseMicrophone());
  manager->RequestMicrophoneAccess(Note("a"));
  // No frame has been stepped, so the callback ran inside the request. The event is raised as
  // well, although the status did not change.
  EXPECT_EQ(answers, std::vector<std::string>{"a:yes"});
  EXPECT_EQ(events, std::vector<bool>{true});
  EXPECT_EQ(perms().dialogsShown(), 0);
}

TEST_F(MicrophonePermission, EveryAnswerReachesTheCallerTheEventAndTheLog) {
  struct Case {
    Answer answer;
    bool granted;
    Status after;
  } cases[] = {
      {Answer::Dismissed, false, Status::NotAsked},  // dismissing counts as a refusal
      {Answer::Denied, false, Status::Denied},
      {Answer::Granted, true, Status::Granted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    // Every case starts from a clean state. Without the log cleared, the "False" line of the first
    // case would satisfy the check in the second; without `events` cleared, the second would hold
    // two entries.
    perms().SetStatus(permission::kRecordAudio, Status::NotAsked);
    answers.clear();
    events.clear();
    dev.log().Clear();
    perms().QueueAnswer(c.answer);
    manager->RequestMicrophoneAccess(Note("a"));
    EXPECT_TRUE(answers.empty()) << "the system answers on a later frame";
    ASSERT_TRUE(Settle());
    EXPECT_EQ(answers, std::vector<std::string>{c.granted ? "a:yes" : "a:no"});
    EXPECT_EQ(events, std::vector<bool>{c.granted});
    EXPECT_EQ(perms().StatusOf(permission::kRecordAudio), c.after);
    EXPECT_TRUE(dev.log().Contains(std::string("[MicrophonePermissionManager] Microphone access granted: ") +
                                   (c.granted ? "True" : "False")));
  }
}

// Unlike a held grant, this answer arrives on a later frame, so the test has to settle before it
// reads it. The count of 0 shows that the refusal came without asking the player.
TEST_F(MicrophonePermission, OnceDeniedForGoodTheSystemAnswersWithoutADialog) {
  perms().SetStatus(permission::kRecordAudio, Status::DeniedForGood);
  manager->RequestMicrophoneAccess(Note("a"));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(answers, std::vector<std::string>{"a:no"});
  EXPECT_EQ(perms().dialogsShown(), 0);
}

TEST_F(MicrophonePermission, CallersAskingWhileADialogIsOpenShareItsAnswerInOrder) {
  // Keeps the dialog open until the test answers it, which leaves room for more requests to arrive
  // meanwhile.
  perms().SetNeverAnswer(true);
  manager->RequestMicrophoneAccess(Note("a"));
  party.StepFrames(3);
  manager->RequestMicrophoneAccess(Note("b"));
  manager->RequestMicrophoneAccess();  // no callback: only the event
  manager->RequestMicrophoneAccess(Note("c"));
  EXPECT_EQ(perms().dialogsShown(), 1);
  ASSERT_NE(perms().OpenDialog(), nullptr);
  perms().AnswerDialog(Answer::Denied);
  ASSERT_TRUE(Settle());
  // Callbacks run in the order of the requests, and the request without one in the middle must not
  // break the chain. Four requests lead to one dialog and one event.
  EXPECT_EQ(answers, (std::vector<std::string>{"a:no", "b:no", "c:no"}));
  EXPECT_EQ(events, std::vector<bool>{false}) << "one answer, one event";
  EXPECT_EQ(perms().dialogsShown(), 1);
}

TEST_F(MicrophonePermission, ACallbackThatAsksAgainOpensANewDialog) {
  perms().SetNeverAnswer(true);
  manager->RequestMicrophoneAccess([this](bool granted) {
    answers.push_back(granted ? "first:yes" : "first:no");
    // This request is made while the first answer is being handed out. It must not join the group
    // being answered: "again" would then get the old "no" and no second dialog would open.
    manager->RequestMicrophoneAccess(Note("again"));
  });
  party.StepFrame();
  perms().AnswerDialog(Answer::Dismissed);
  // The dismissal left the permission open to being asked again, so a second dialog can appear.
  // Waiting for the count of 2 makes sure the next answer goes to the new dialog, not the old one.
  ASSERT_TRUE(party.RunUntil([&] { return perms().dialogsShown() == 2 && perms().OpenDialog(); }, 2));
  perms().AnswerDialog(Answer::Granted);
  ASSERT_TRUE(party.RunUntil([&] { return answers.size() == 2; }, 2));
  EXPECT_EQ(answers, (std::vector<std::string>{"first:no", "again:yes"}));
}

// A denial ends the wait just as a grant would, so code that waits must check the permission
// itself afterwards.
TEST_F(MicrophonePermission, WaitingEndsOnAnyAnswerAndASecondCopyRemovesItself) {
  perms().QueueAnswer(Answer::Denied);
  bool done = false;
  manager->StartCoroutine(WaitThenMark(*manager, done));
  ASSERT_TRUE(party.RunUntil([&] { return done; }, 2));
  // Nothing else asked for access here, so the one dialog was opened by the wait.
  EXPECT_EQ(perms().dialogsShown(), 1);

  // The handle turns false once its object is destroyed, which makes the last check possible; a
  // plain pointer would be left dangling.
  engine::Handle<engine::GameObject> second = dev.CreateObject("Second");
  second->AddComponent<MicrophonePermissionManager>();
  party.StepFrame();
  EXPECT_EQ(MicrophonePermissionManager::Instance(), manager);
  EXPECT_FALSE(second) << "the later copy destroys its own object";
}

}  // namespace
}  // namespace hummbox::multiplayer
