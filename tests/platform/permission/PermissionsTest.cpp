/*
 * Checks how permission requests are answered, queued and remembered. Answers come either from a
 * queue, used up as frames are stepped, or from AnswerDialog, which stands for the player's press
 * and acts at once. Handlers write into a journal, so tests can compare which one ran, in what
 * order and for which permission. The last two tests build further devices on a shared data folder
 * to see what survives on disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/FileUtil.h"
#include "platform/engine/Party.h"
#include "platform/permission/Permissions.h"

using namespace hummbox;
using permission::Answer;
using permission::kRecordAudio;
using permission::Permissions;
using permission::Status;

namespace {

// Handlers that write "<answer>:<name>" into one journal.
permission::Handlers Journal(std::vector<std::string>& out, const std::string& tag = "") {
  // The journal is held by reference and must outlive every pending request; the tag is copied
  // into each handler.
  auto h = [&out, tag](const char* what) {
    return [&out, tag, what](const std::string& name) { out.push_back(tag + what + ":" + name); };
  };
  // Filled by position, so this order must match the fields of Handlers. A swap would compile and
  // report the wrong answers.
  return {h("granted"), h("denied"), h("forGood"), h("dismissed")};
}

class PermissionsTest : public ::testing::Test {
 protected:
  // The scope is declared after the party and so ends before it, while the device still exists.
  engine::Party party;
  engine::Device& dev = party.AddDevice("phone");
  engine::DeviceScope scope{dev};
  Permissions& perms = Permissions::Of(dev);
  std::vector<std::string> answers;
};

TEST_F(PermissionsTest, EachDialogAnswerReachesItsHandlerWithTheName) {
  struct Case {
    std::vector<Answer> answers;  // one dialog each
    std::string lastHandler;
    Status status;
  } cases[] = {
      {{Answer::Granted}, "granted", Status::Granted},
      {{Answer::Denied}, "denied", Status::Denied},
      {{Answer::Dismissed}, "dismissed", Status::NotAsked},
      {{Answer::DeniedForGood}, "forGood", Status::DeniedForGood},
      {{Answer::Denied, Answer::Denied}, "forGood", Status::DeniedForGood},  // a second refusal is final
      {{Answer::Dismissed, Answer::Granted}, "granted", Status::Granted},
  };
  for (const auto& c : cases) {
    // Every case starts from a clean slate; otherwise the refusal left by one case would turn the
    // next one's first refusal into a final one.
    perms.SetStatus(kRecordAudio, Status::NotAsked);
    answers.clear();
    for (Answer a : c.answers) {
      // Queued before the request, so the answer is ready when the dialog opens.
      perms.QueueAnswer(a);
      perms.Request(kRecordAudio, Journal(answers));
      // Before a case's last request the journal is one entry short of the total. An answer given
      // inside Request would make the two equal and fail here.
      EXPECT_TRUE(answers.size() < c.answers.size());  // never inside Request
      party.StepFrames(2);
    }
    ASSERT_EQ(answers.size(), c.answers.size());
    EXPECT_EQ(answers.back(), c.lastHandler + ":" + kRecordAudio);
    EXPECT_EQ(perms.StatusOf(kRecordAudio), c.status);
    EXPECT_EQ(perms.IsGranted(kRecordAudio), c.status == Status::Granted);
  }
}

TEST_F(PermissionsTest, DecidedPermissionsAnswerOnTheNextFrameWithoutADialog) {
  for (auto [status, handler] : {std::pair{Status::Granted, "granted"}, std::pair{Status::DeniedForGood, "forGood"}}) {
    perms.SetStatus(kRecordAudio, status);
    answers.clear();
    int dialogs = perms.dialogsShown();
    perms.Request(kRecordAudio, Journal(answers));
    // Even a settled permission does not call back from inside Request, so callers can rely on one
    // order of events.
    EXPECT_TRUE(answers.empty());
    party.StepFrame();
    EXPECT_EQ(answers, (std::vector<std::string>{std::string(handler) + ":" + kRecordAudio}));
    EXPECT_EQ(perms.dialogsShown(), dialogs);
    EXPECT_EQ(perms.OpenDialog(), nullptr);
  }
}

TEST_F(PermissionsTest, RequestsWhileADialogIsOpenWaitAndShareAFinalAnswer) {
  // Switches off the answers that otherwise come with the frames, so the dialog stays open until
  // AnswerDialog.
  perms.SetNeverAnswer(true);
  perms.Request(kRecordAudio, Journal(answers, "a."));
  perms.Request(kRecordAudio, Journal(answers, "b."));
  party.StepFrames(100);  // no answer ever comes by itself
  EXPECT_TRUE(answers.empty());
  ASSERT_NE(perms.OpenDialog(), nullptr);
  EXPECT_EQ(perms.OpenDialog()->title, "Allow Hummbox to record audio?");
  EXPECT_EQ(perms.dialogsShown(), 1);

  perms.AnswerDialog(Answer::Granted);  // the player's press
  // Both handlers have run by the time AnswerDialog returns, in the order of the requests, though
  // only one dialog was shown.
  EXPECT_EQ(answers, (std::vector<std::string>{std::string("a.granted:") + kRecordAudio,
                                               std::string("b.granted:") + kRecordAudio}));
  EXPECT_EQ(perms.dialogsShown(), 1);
}

TEST_F(PermissionsTest, AfterADismissalTheNextWaitingRequestGetsItsOwnDialog) {
  perms.SetNeverAnswer(true);
  // Only `dismissed` is set, and it throws. The exception must not leave AnswerDialog, or the
  // request behind it would never get its turn.
  perms.Request(kRecordAudio, {.dismissed = [](const std::string&) { throw std::runtime_error("caller bug"); }});
  perms.Request(kRecordAudio, Journal(answers));
  perms.AnswerDialog(Answer::Dismissed);
  // A dismissal decides nothing, so it is not shared with the waiting request as a grant is. The
  // second dialog is already open here without a frame in between.
  EXPECT_EQ(perms.dialogsShown(), 2);  // the first caller's failure did not swallow the second request
  EXPECT_EQ(dev.log().Lines(engine::LogLevel::Error).size(), 1u);
  perms.AnswerDialog(Answer::Denied);
  EXPECT_EQ(answers, (std::vector<std::string>{std::string("denied:") + kRecordAudio}));
}

TEST(PermissionsMemory, AnswersAreRememberedPerDeviceAcrossRuns) {
  // The process id keeps test runs going on at the same time out of each other's folder; the
  // removal below clears what an earlier run may have left.
  auto folder = std::filesystem::temp_directory_path() / ("hummbox-perm-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  engine::Party party;
  {
    // The inner block destroys the first device before the second one opens the same folder, so
    // the grant can only come from disk.
    auto config = party.Config("phone");
    config.dataFolder = folder;
    engine::Device dev(config);
    engine::DeviceScope scope(dev);
    Permissions::Of(dev).QueueAnswer(Answer::Granted);
    Permissions::Of(dev).Request(kRecordAudio, {});
    dev.Step();
    dev.Step();
  }
  {
    auto config = party.Config("phone");
    config.dataFolder = folder;
    engine::Device dev(config);
    EXPECT_TRUE(Permissions::Of(dev).IsGranted(kRecordAudio));
    // Keeps the folder its own config gives it, so the phone's grant must not show up here.
    auto other = party.Config("other");
    engine::Device fresh(other);
    EXPECT_FALSE(Permissions::Of(fresh).IsGranted(kRecordAudio));
  }
  std::filesystem::remove_all(folder);
}

// One entry the game cannot read (a number out of range, an unknown status) costs only itself, and
// remembering a new answer writes it back as it was.
TEST_F(PermissionsTest, AnUnreadableEntryLosesNoOtherAnswer) {
  std::string err;
  auto file = dev.app().persistentDataPath() / Permissions::kFileName;
  ASSERT_TRUE(engine::WriteFileAtomically(
      file, R"({"a.CAMERA": 1e400, "a.CONTACTS": "Maybe", ")" + std::string(kRecordAudio) + R"(": "Granted"})", err));
  auto config = party.Config("again");
  config.dataFolder = dev.app().persistentDataPath();
  // The fixture's own Permissions was created before the file was written, so a second device on
  // the same folder is needed to read it.
  engine::Device again(config);
  auto& reread = Permissions::Of(again);
  EXPECT_TRUE(reread.IsGranted(kRecordAudio));
  EXPECT_EQ(reread.StatusOf("a.CAMERA"), Status::NotAsked);
  // One warning for each of the two bad entries.
  EXPECT_EQ(again.log().Lines(engine::LogLevel::Warning).size(), 2u);
  // Saves at once: the file is read back on the next line with no frame stepped.
  reread.SetStatus("a.PHONE", Status::Denied);
  auto saved = nlohmann::json::parse(*engine::ReadWholeFile(file));
  EXPECT_EQ(saved["a.CONTACTS"], "Maybe");
  EXPECT_EQ(saved["a.PHONE"], "Denied");
  EXPECT_EQ(saved[kRecordAudio], "Granted");
}

}  // namespace
